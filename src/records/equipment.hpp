/*
 * Plain value records for equipment and its documentation, with their conversion to JSON. Only
 * forward declarations of Boost.JSON come in here, so a source that converts these records has to
 * include the full library itself.
 */
#pragma once

#include <boost/json/fwd.hpp>
#include <string>

#include "base/time.hpp"

namespace records {

struct Equipment {
  std::string Id;
  std::string PartItemId;
  std::string Name;
  base::Time CreatedAt = base::ZeroTime;
  base::Time UpdatedAt = base::ZeroTime;
};

struct EquipmentDocumentation {
  std::string Id;
  std::string EquipmentId;
  std::string Content;
  base::Time CreatedAt = base::ZeroTime;
  base::Time UpdatedAt = base::ZeroTime;
};

// JSON with the field names as keys, in declaration order.
void tag_invoke(boost::json::value_from_tag, boost::json::value& out, const Equipment& value);
void tag_invoke(boost::json::value_from_tag, boost::json::value& out, const EquipmentDocumentation& value);

}  // namespace records
