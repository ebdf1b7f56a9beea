#include <boost/json.hpp>

#include "accounts/systempermissions.hpp"
#include "base/permissionids.hpp"
#include "base/utils.hpp"
#include "platform/files/files.hpp"
#include "routes/caller.hpp"
#include "routes/grouptask/grouptask.hpp"

namespace routes::grouptask {

namespace {

// A key's owner was read with the key; a session's user is read here.
bool mayView(const accounts::Permissions& permissions, const CallingUser& caller, std::string_view category) {
  const std::string permission = accounts::ConvertXYPermission(base::permission::kViewCategory, category);
  if (caller.keyOwner) return permissions.HoldsEveryPermission(*caller.keyOwner, {permission});
  return permissions.HasPermission(caller.userId, permission);
}

}  // namespace

http::Response GetGroupTask(const accounts::Permissions& permissions, store::GroupTasksRepository& groupTasks,
                            http::Request& request) {
  auto parameter = request.params.find("id");
  // Ids are UUIDs; anything that is not one plain name cannot be one and is not looked up.
  if (parameter == request.params.end() || !files::IsSingleName(parameter->second)) return http::Response::Status(404);
  const std::string& groupTaskId = parameter->second;

  auto groupTask = groupTasks.FindGroupTask(groupTaskId);
  if (!groupTask.LogFailure("Failed to get group task")) return http::Response::Status(500);
  // The column's collation may ignore letter case; the stored bytes decide.
  if (!*groupTask || (*groupTask)->Id != groupTaskId) return http::Response::Status(404);

  if (!mayView(permissions, CallerOf<CallingUser>(request), (*groupTask)->Category)) {
    return http::Response::Status(403);
  }

  auto steps = groupTasks.StepsOfGroupTask(groupTaskId);
  if (!steps.LogFailure("Failed to get group task steps")) return http::Response::Status(500);
  boost::json::value answer = boost::json::value_from(**groupTask);
  answer.as_object()["Steps"] = boost::json::value_from(*steps);
  return http::Response::Json(200, base::MarshalJson(answer));
}

http::Handler GetGroupTaskHandler(const accounts::Permissions& permissions, store::GroupTasksRepository& groupTasks) {
  return [&permissions, &groupTasks](http::Request& request) { return GetGroupTask(permissions, groupTasks, request); };
}

}  // namespace routes::grouptask
