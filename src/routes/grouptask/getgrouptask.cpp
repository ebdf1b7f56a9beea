#include <boost/json.hpp>

#include "base/permissionids.hpp"
#include "base/utils.hpp"
#include "platform/files/files.hpp"
#include "routes/caller.hpp"
#include "routes/grouptask/grouptask.hpp"

namespace routes::grouptask {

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

  const std::string& userId = CallerOf<CallingUser>(request).userId;
  if (!permissions.HasXYPermission(userId, base::permission::kViewCategory, (*groupTask)->Category)) {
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
