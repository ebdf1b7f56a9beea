/*
 * Turns the records of a dashboard's initial state into JSON through tag_invoke overloads, which
 * boost::json::value_from finds by argument-dependent lookup. The last overload nests the parts
 * into one object and hands its lists to elementList or queriedList. A boost::json::object keeps
 * insertion order, so the order of the initialisers is the order of the serialised fields.
 */
#include "socketclients/snapshotrecords.hpp"

#include <boost/json.hpp>

#include "socketclients/jsonlists.hpp"

namespace socketclients {

void tag_invoke(boost::json::value_from_tag, boost::json::value& out, const UserData& value) {
  out = boost::json::object{{"Id", value.Id},
                            {"RoleId", value.RoleId},
                            {"Username", value.Username},
                            {"Email", value.Email},
                            {"Sessions", elementList(value.Sessions)},
                            {"Permissions", elementList(value.Permissions)},
                            {"ApiKeys", queriedList(value.ApiKeys)}};
}

void tag_invoke(boost::json::value_from_tag, boost::json::value& out, const AllUsers& value) {
  out = boost::json::object{{"Id", value.Id},
                            {"RoleId", value.RoleId},
                            {"Avatar", value.Avatar},
                            {"Username", value.Username},
                            {"ConnectionStatus", value.ConnectionStatus},
                            {"Deactivated", value.Deactivated},
                            {"LastOnline", utils::FormatRfc3339(value.LastOnline)}};
}

void tag_invoke(boost::json::value_from_tag, boost::json::value& out, const RolePermissions& value) {
  out = boost::json::object{{"RoleId", value.RoleId}, {"Permissions", elementList(value.Permissions)}};
}

void tag_invoke(boost::json::value_from_tag, boost::json::value& out, const InitUserSocketConnection& value) {
  boost::json::object adminArea;
  // An empty RolesPermissions leaves its key out altogether, so the result holds "AdminArea": {}
  // and not an empty list inside it. The AdminArea key itself is there in both cases.
  if (!value.RolesPermissions.empty()) adminArea["RolesPermissions"] = boost::json::value_from(value.RolesPermissions);
  // adminArea is moved away in this statement, so a further key for it has to be set above.
  out = boost::json::object{
      {"User", boost::json::value_from(value.User)}, {"CategoryGroups", elementList(value.CategoryGroups)},
      {"GroupTasks", queriedList(value.GroupTasks)}, {"GroupTasksSteps", queriedList(value.GroupTasksSteps)},
      {"AllUsers", elementList(value.AllUsers)},     {"Scanners", elementList(value.Scanners)},
      {"AllRoles", queriedList(value.AllRoles)},     {"AdminArea", std::move(adminArea)}};
}

}  // namespace socketclients
