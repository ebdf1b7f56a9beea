/*
 * Converts the two equipment records to JSON objects for boost::json::value_from, which finds
 * these overloads through the namespace of their argument. Objects keep insertion order, so the
 * order of the entries is the order in the output.
 */
#include "records/equipment.hpp"

#include <boost/json.hpp>

namespace records {

void tag_invoke(boost::json::value_from_tag, boost::json::value& out, const Equipment& value) {
  out = boost::json::object{{"Id", value.Id},
                            {"PartItemId", value.PartItemId},
                            {"Name", value.Name},
                            {"CreatedAt", base::FormatRfc3339(value.CreatedAt)},
                            {"UpdatedAt", base::FormatRfc3339(value.UpdatedAt)}};
}

// Times go out as RFC 3339 text, and no key is dropped for an empty or default field.
void tag_invoke(boost::json::value_from_tag, boost::json::value& out, const EquipmentDocumentation& value) {
  out = boost::json::object{{"Id", value.Id},
                            {"EquipmentId", value.EquipmentId},
                            {"Content", value.Content},
                            {"CreatedAt", base::FormatRfc3339(value.CreatedAt)},
                            {"UpdatedAt", base::FormatRfc3339(value.UpdatedAt)}};
}

}  // namespace records
