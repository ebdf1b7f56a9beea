#pragma once

#include <boost/json/fwd.hpp>
#include <cstdint>
#include <string>

#include "modules/utils/time.hpp"

namespace structs {

struct Role {
  std::string Id;
  bool Master = false;
  std::string DisplayName;
  std::string Description;
  int64_t SortingOrder = 0;
  utils::Time UpdatedAt = utils::ZeroTime;
  utils::Time CreatedAt = utils::ZeroTime;
};

// One permission granted to a role; the pair is the whole identity of the row.
struct RolePermission {
  std::string RoleId;
  std::string PermissionId;
};

// JSON with the field names as keys, in declaration order.
void tag_invoke(boost::json::value_from_tag, boost::json::value& out, const Role& value);
void tag_invoke(boost::json::value_from_tag, boost::json::value& out, const RolePermission& value);

}  // namespace structs
