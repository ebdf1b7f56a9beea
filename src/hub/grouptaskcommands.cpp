#include "hub/grouptaskcommands.hpp"

#include <spdlog/spdlog.h>

#include "base/utils.hpp"
#include "logs/activitylog.hpp"
#include "platform/files/files.hpp"
#include "workflows/runner.hpp"

namespace hub {

namespace {

std::string text(const boost::json::object& body, std::string_view key) {
  return std::string(body.at(key).get_string());
}

// The JSON text of an "any" field as the server writes it; "null" when it is absent.
std::string jsonText(const boost::json::object& body, std::string_view key) {
  const boost::json::value* value = body.if_contains(key);
  return base::MarshalJson(value ? *value : boost::json::value());
}

// Starts the step of the body on a run of its own, then writes the log entry; ignored when
// the ids could not serve as folder names.
void startStepRun(const Sender& sender, const boost::json::object& body, uint16_t logEntry, std::string taskInputs) {
  workflows::RunGroupTaskArgs args{.CreatorUserId = sender.userId,
                                   .StartType = workflows::RunGroupTaskStartTypeTryAgain,
                                   .GroupTaskId = text(body, "groupTaskId"),
                                   .Category = text(body, "category"),
                                   .GroupId = text(body, "groupId"),
                                   .Step = ToUint8(body.at("step")),
                                   .TaskStepId = text(body, "taskStepId"),
                                   .GlobalInputs = "",
                                   .TaskInputs = std::move(taskInputs)};
  if (!files::IsSingleName(args.GroupTaskId) || !files::IsSingleName(args.GroupId)) {
    spdlog::debug("Ignored a step run with a group task or group id that is not a single name");
    return;
  }
  std::string taskStepId = args.TaskStepId;
  std::string groupTaskId = args.GroupTaskId;
  workflows::StartRunGroupTask(std::move(args));
  logs::AddGroupTasksLog(logEntry,
                         {{"taskStepId", taskStepId}, {"groupTaskId", groupTaskId}, {"userId", sender.userId}});
}

}  // namespace

void HandleStartGroupTask(const Sender& sender, const boost::json::object& body) {
  records::GroupTasks groupTask;
  groupTask.Category = text(body, "category");
  groupTask.GroupId = text(body, "id");
  groupTask.GroupName = text(body, "groupName");
  groupTask.Description = text(body, "description");
  groupTask.NumberOfSteps = ToUint8(body.at("numberOfSteps"));
  groupTask.GlobalInputs = jsonText(body, "globalInputs");
  groupTask.RememberId = text(body, "rememberId");
  if (!files::IsSingleName(groupTask.GroupId)) {
    spdlog::debug("Ignored a group task start with a group id that is not a single name");
    return;
  }
  workflows::StartGroupTask(sender.userId, std::move(groupTask));
}

void HandleRunTaskStepAgain(const Sender& sender, const boost::json::object& body) {
  startStepRun(sender, body, 4, "");
}

void HandleContinueTaskStep(const Sender& sender, const boost::json::object& body) {
  startStepRun(sender, body, 3, jsonText(body, "taskInputs"));
}

}  // namespace hub
