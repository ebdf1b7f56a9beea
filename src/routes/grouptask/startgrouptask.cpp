/*
 * Starts a group task for an outside script in a fixed order of refusals: body shape, the key
 * owner's permissions, the category, the group, then the global inputs. Each check uses what the
 * earlier ones established, and the runner is reached only when all have passed. The record given
 * to it takes its name and step count from the loaded group, not from the request.
 */
#include <spdlog/spdlog.h>

#include <boost/json.hpp>

#include "accounts/systempermissions.hpp"
#include "base/permissionids.hpp"
#include "base/utils.hpp"
#include "base/validator.hpp"
#include "records/api.hpp"
#include "routes/caller.hpp"
#include "routes/grouptask/globalinputs.hpp"
#include "routes/grouptask/grouptask.hpp"
#include "routes/requestbody.hpp"

namespace routes::grouptask {

namespace {

// The lookup refusals are answered as a script call, the form the callers of this endpoint read.
http::Response scriptCallback(std::string_view error) {
  // For "Category not found" the body is callback({"err":"Category not found"}); and so needs the
  // script content type set below in place of plain text.
  http::Response response =
      http::Response::Text(400, "callback(" + base::MarshalJson(boost::json::object{{"err", error}}) + ");");
  response.SetHeader("Content-Type", "text/javascript; charset=utf-8");
  response.SetHeader("X-Content-Type-Options", "nosniff");
  return response;
}

// The key's owner as the key's lookup read them, so both permissions take one read.
bool mayStartByApiKey(const accounts::Permissions& permissions, const routes::CallingUser& caller,
                      std::string_view category) {
  // The owner is tested first because it may be absent and is dereferenced next. The second
  // permission is built from the category, so the right to start in one category does not open
  // another.
  return caller.keyOwner &&
         permissions.HoldsEveryPermission(*caller.keyOwner,
                                          {std::string(base::permission::kUseApiKeys),
                                           accounts::ConvertXYPermission(base::permission::kStartGroupTask, category)});
}

}  // namespace

http::Response StartGroupTask(const accounts::Permissions& permissions, const workflows::CategoryGroups& categoryGroups,
                              workflows::Runner& runner, http::Request& request) {
  records::ApiGroupTaskRequest body;
  if (auto refusal = routes::ParseBody(request, body)) return *refusal;
  if (auto failures = base::ValidateStruct(body)) {
    // routes::ValidateBody would answer a bare 400; here the caller gets the list of failures as
    // JSON.
    const std::string list = base::MarshalJson(*failures);
    spdlog::error("Failed to validate body, err: {}", list);
    return http::Response::Json(400, list);
  }

  const auto& caller = routes::CallerOf<routes::CallingUser>(request);
  // Checked before the lookups, so a caller without the permission gets 401 whether or not the
  // category exists.
  if (!mayStartByApiKey(permissions, caller, body.Category)) return http::Response::Status(401);
  const std::string& userId = caller.userId;

  records::CategoryGroup categoryGroup = categoryGroups.ByCategory(body.Category);
  if (categoryGroup.Category.empty()) return scriptCallback("Category not found");
  records::Group group = getGroupFromCategoryGroup(categoryGroup, body.GroupId);
  if (group.Id.empty()) return scriptCallback("GroupId not found");

  std::string error;
  std::optional<RequestGlobalInputs> globalInputs = decodeGlobalInputs(body.GlobalInputs, error);
  // Tests for a failed decoding, not for an empty list: an empty list goes on and suits a group
  // that declares no inputs.
  if (!globalInputs) {
    spdlog::error("Failed to unmarshal body global inputs: {}", error);
    return http::Response::Status(400);
  }
  if (group.Tasks.empty() || !globalInputsComplete(*globalInputs, group.GlobalInputs)) {
    return http::Response::Status(422);
  }

  records::GroupTasks groupTask;
  groupTask.Category = body.Category;
  groupTask.GroupId = body.GroupId;
  groupTask.GroupName = group.Name;
  groupTask.Description = body.Description;
  groupTask.NumberOfSteps = static_cast<uint8_t>(group.Tasks.size());
  // With A and B declared, [{"B":"2","X":"9"},{"A":"1"}] is stored as A with "1", then B with "2";
  // X is dropped.
  groupTask.GlobalInputs = convertJsonGlobalInputToStruct(*globalInputs, group.GlobalInputs);
  std::optional<std::string> groupTaskId = runner.StartGroupTask(userId, std::move(groupTask));
  http::Response response = http::Response::Status(200);
  if (groupTaskId) response.SetHeader("X-Group-Task-Id", *groupTaskId);
  return response;
}

http::Handler StartGroupTaskHandler(const accounts::Permissions& permissions,
                                    const workflows::CategoryGroups& categoryGroups, workflows::Runner& runner) {
  // Holds references, so all three parts must outlive the handler.
  return [&permissions, &categoryGroups, &runner](http::Request& request) {
    return StartGroupTask(permissions, categoryGroups, runner, request);
  };
}

}  // namespace routes::grouptask
