/*
 * Starts a run of a group definition from an HTTP request. The handler is a chain of checks that
 * returns at the first failure: body, field validation, permissions, lookup of category and group,
 * then the global inputs. Only when all of them pass is a run record filled and handed to the
 * runner.
 */
#include <spdlog/spdlog.h>

#include <boost/json.hpp>

#include "modules/cache/categorygroup.hpp"
#include "modules/grouptasks/runner.hpp"
#include "modules/structs/api.hpp"
#include "modules/utils/utils.hpp"
#include "modules/utils/validator.hpp"
#include "routers/router/api/v1/grouptask/globalinputs.hpp"
#include "routers/router/api/v1/grouptask/grouptask.hpp"
#include "routers/router/api/v1/requestbody.hpp"
#include "routers/router/auth.hpp"
#include "socketclients/permissions.hpp"

namespace grouptask {

namespace {

// The lookup refusals are answered as a script call, the form the callers of this endpoint read.
http::Response scriptCallback(std::string_view error) {
  // For "Category not found" the body is callback({"err":"Category not found"}); with status 400.
  http::Response response =
      http::Response::Text(400, "callback(" + utils::MarshalJson(boost::json::object{{"err", error}}) + ");");
  response.SetHeader("Content-Type", "text/javascript; charset=utf-8");
  // Tells browsers to keep to the declared script type instead of guessing one from the content.
  response.SetHeader("X-Content-Type-Options", "nosniff");
  return response;
}

// Both permissions are needed: the general one for API keys, and the one for new tasks in this
// particular category.
bool mayStartByApiKey(const std::string& userId, std::string_view category) {
  return socketclients::HasPermission(userId, "user_profile.api_keys") &&
         socketclients::HasXYPermission(userId, "group_tasks.overview.XY.new_task", category);
}

}  // namespace

http::Response StartGroupTask(http::Request& request) {
  structs::ApiGroupTaskRequest body;
  if (auto refusal = routers::ParseBody(request, body)) return *refusal;
  if (auto failures = utils::ValidateStruct(body)) {
    const std::string list = utils::MarshalJson(*failures);
    spdlog::error("Failed to validate body, err: {}", list);
    return http::Response::Json(400, list);
  }

  // The user id must already be in the request's locals when this handler runs.
  const std::string& userId = request.locals.at(routers::LocalUserId);
  // Comes before the lookup, so a caller without permission gets 401 whether or not the category
  // exists.
  if (!mayStartByApiKey(userId, body.Category)) return http::Response::Status(401);

  structs::CategoryGroup categoryGroup = cache::GetCategoryGroupByCategory(body.Category);
  // The lookup reports a miss by an empty record, not an error; the group lookup below does the
  // same with an empty Id.
  if (categoryGroup.Category.empty()) return scriptCallback("Category not found");
  structs::Group group = getGroupFromCategoryGroup(categoryGroup, body.GroupId);
  if (group.Id.empty()) return scriptCallback("GroupId not found");

  std::string error;
  std::optional<RequestGlobalInputs> globalInputs = decodeGlobalInputs(body.GlobalInputs, error);
  if (!globalInputs) {
    // The reason goes only to the log; the client gets a bare 400.
    spdlog::error("Failed to unmarshal body global inputs: {}", error);
    return http::Response::Status(400);
  }
  if (group.Tasks.empty() || !globalInputsComplete(*globalInputs, group.GlobalInputs)) {
    return http::Response::Status(422);
  }

  structs::GroupTasks groupTask;
  groupTask.Category = body.Category;
  groupTask.GroupId = body.GroupId;
  groupTask.GroupName = group.Name;
  groupTask.Description = body.Description;
  // The empty group was refused above, so the count starts at 1; the field can hold up to 255.
  groupTask.NumberOfSteps = static_cast<uint8_t>(group.Tasks.size());
  groupTask.GlobalInputs = convertJsonGlobalInputToStruct(*globalInputs, group.GlobalInputs);
  // The record is moved away, so it must not be used after this call. Fields not set above, such
  // as Id and StartedAt, are passed on with their defaults.
  grouptasks::StartGroupTask(userId, std::move(groupTask));
  return http::Response::Status(200);
}

}  // namespace grouptask
