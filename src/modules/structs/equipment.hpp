/*
 * Plain records for a piece of equipment and for a documentation text about it, with their
 * conversions to JSON. The documentation refers to its equipment through EquipmentId.
 */
#pragma once

#include <boost/json/fwd.hpp>
#include <string>

#include "modules/utils/time.hpp"

namespace structs {

struct Equipment {
  std::string Id;
  std::string PartItemId;
  std::string Name;
  // A record that was not filled carries ZeroTime in both of its times.
  utils::Time CreatedAt = utils::ZeroTime;
  utils::Time UpdatedAt = utils::ZeroTime;
};

struct EquipmentDocumentation {
  std::string Id;
  std::string EquipmentId;
  std::string Content;
  utils::Time CreatedAt = utils::ZeroTime;
  utils::Time UpdatedAt = utils::ZeroTime;
};

// JSON with the field names as keys, in declaration order.
void tag_invoke(boost::json::value_from_tag, boost::json::value& out, const Equipment& value);
void tag_invoke(boost::json::value_from_tag, boost::json::value& out, const EquipmentDocumentation& value);

}  // namespace structs
