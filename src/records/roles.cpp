/*
 * Writes roles and role permissions as JSON objects, keys in the order the entries are listed.
 * Master stays a boolean and SortingOrder a number, while both times become RFC 3339 text.
 */
#include "records/roles.hpp"

#include <boost/json.hpp>

namespace records {

void tag_invoke(boost::json::value_from_tag, boost::json::value& out, const Role& value) {
  out = boost::json::object{{"Id", value.Id},
                            {"Master", value.Master},
                            {"DisplayName", value.DisplayName},
                            {"Description", value.Description},
                            {"SortingOrder", value.SortingOrder},
                            {"UpdatedAt", base::FormatRfc3339(value.UpdatedAt)},
                            {"CreatedAt", base::FormatRfc3339(value.CreatedAt)}};
}

// There is no id of its own to write; a reader has to use both values together to identify the
// grant.
void tag_invoke(boost::json::value_from_tag, boost::json::value& out, const RolePermission& value) {
  out = boost::json::object{{"RoleId", value.RoleId}, {"PermissionId", value.PermissionId}};
}

}  // namespace records
