#pragma once

#include <boost/json/fwd.hpp>
#include <cstdint>
#include <string>

#include "base/time.hpp"

namespace records {

struct Role {
  std::string Id;
  bool Master = false;
  std::string DisplayName;
  std::string Description;
  int64_t SortingOrder = 0;
  base::Time UpdatedAt = base::ZeroTime;
  base::Time CreatedAt = base::ZeroTime;
};

// One permission granted to a role; the pair is the whole identity of the row.
struct RolePermission {
  std::string RoleId;
  std::string PermissionId;
};

// JSON with the field names as keys, in declaration order.
void tag_invoke(boost::json::value_from_tag, boost::json::value& out, const Role& value);
void tag_invoke(boost::json::value_from_tag, boost::json::value& out, const RolePermission& value);

}  // namespace records
