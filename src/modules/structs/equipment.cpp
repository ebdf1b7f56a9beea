/*
 * Turns equipment and its documentation into JSON objects. Boost.JSON finds these overloads by
 * argument-dependent lookup when a value is converted, so they stay in the namespace of the
 * records.
 */
#include "modules/structs/equipment.hpp"

#include <boost/json.hpp>

namespace structs {

void tag_invoke(boost::json::value_from_tag, boost::json::value& out, const Equipment& value) {
  // The object keeps its insertion order, so the order of this list is the key order in the
  // output.
  out = boost::json::object{{"Id", value.Id},
                            {"PartItemId", value.PartItemId},
                            {"Name", value.Name},
                            {"CreatedAt", utils::FormatRfc3339(value.CreatedAt)},
                            {"UpdatedAt", utils::FormatRfc3339(value.UpdatedAt)}};
}

void tag_invoke(boost::json::value_from_tag, boost::json::value& out,
                const EquipmentDocumentation& value) {
  // Times go out as RFC 3339 text, not as numbers.
  out = boost::json::object{{"Id", value.Id},
                            {"EquipmentId", value.EquipmentId},
                            {"Content", value.Content},
                            {"CreatedAt", utils::FormatRfc3339(value.CreatedAt)},
                            {"UpdatedAt", utils::FormatRfc3339(value.UpdatedAt)}};
}

}  // namespace structs
