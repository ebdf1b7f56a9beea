#include "hub/snapshotrecords.hpp"

#include <boost/json.hpp>

#include "realtime/jsonlists.hpp"

namespace hub {

void tag_invoke(boost::json::value_from_tag, boost::json::value& out, const UserData& value) {
  out = boost::json::object{{"Id", value.Id},
                            {"RoleId", value.RoleId},
                            {"Username", value.Username},
                            {"Email", value.Email},
                            {"Sessions", realtime::elementList(value.Sessions)},
                            {"Permissions", realtime::elementList(value.Permissions)},
                            {"ApiKeys", realtime::queriedList(value.ApiKeys)}};
}

void tag_invoke(boost::json::value_from_tag, boost::json::value& out, const AllUsers& value) {
  out = boost::json::object{{"Id", value.Id},
                            {"RoleId", value.RoleId},
                            {"Avatar", value.Avatar},
                            {"Username", value.Username},
                            {"ConnectionStatus", value.ConnectionStatus},
                            {"Deactivated", value.Deactivated},
                            {"LastOnline", base::FormatRfc3339(value.LastOnline)}};
}

void tag_invoke(boost::json::value_from_tag, boost::json::value& out, const RolePermissions& value) {
  out = boost::json::object{{"RoleId", value.RoleId}, {"Permissions", realtime::elementList(value.Permissions)}};
}

void tag_invoke(boost::json::value_from_tag, boost::json::value& out, const InitUserSocketConnection& value) {
  boost::json::object adminArea;
  if (!value.RolesPermissions.empty()) adminArea["RolesPermissions"] = boost::json::value_from(value.RolesPermissions);
  out = boost::json::object{{"User", boost::json::value_from(value.User)},
                            {"CategoryGroups", realtime::elementList(value.CategoryGroups)},
                            {"GroupTasks", realtime::queriedList(value.GroupTasks)},
                            {"GroupTasksSteps", realtime::queriedList(value.GroupTasksSteps)},
                            {"AllUsers", realtime::elementList(value.AllUsers)},
                            {"Scanners", realtime::elementList(value.Scanners)},
                            {"AllRoles", realtime::queriedList(value.AllRoles)},
                            {"AdminArea", std::move(adminArea)}};
}

}  // namespace hub
