#include "hub/grouptaskcommands.hpp"

#include <spdlog/spdlog.h>

#include "base/utils.hpp"
#include "hub/bodyfields.hpp"
#include "platform/files/files.hpp"

namespace hub {

namespace {

// The JSON text of an "any" field as the server writes it; "null" when it is absent.
std::string jsonText(const boost::json::object& body, std::string_view key) {
  const boost::json::value* value = body.if_contains(key);
  return base::MarshalJson(value ? *value : boost::json::value());
}

// Starts the step of the body on a run of its own, then writes the log entry; ignored when
// the ids could not serve as folder names.
void startStepRun(workflows::Runner& runner, const logs::ActivityLog& activityLog, const Sender& sender,
                  const boost::json::object& body, logs::GroupTasksEntry logEntry, std::string taskInputs) {
  workflows::RunGroupTaskArgs args{.CreatorUserId = sender.userId,
                                   .StartType = workflows::RunGroupTaskStartTypeTryAgain,
                                   .GroupTaskId = StringField(body, "groupTaskId"),
                                   .Category = StringField(body, "category"),
                                   .GroupId = StringField(body, "groupId"),
                                   .Step = ToUint8(body.at("step")),
                                   .TaskStepId = StringField(body, "taskStepId"),
                                   .GlobalInputs = "",
                                   .TaskInputs = std::move(taskInputs)};
  if (!files::IsSingleName(args.GroupTaskId) || !files::IsSingleName(args.GroupId)) {
    spdlog::debug("Ignored a step run with a group task or group id that is not a single name");
    return;
  }
  std::string taskStepId = args.TaskStepId;
  std::string groupTaskId = args.GroupTaskId;
  runner.StartRun(std::move(args));
  activityLog.Add(logEntry, {{"taskStepId", taskStepId}, {"groupTaskId", groupTaskId}, {"userId", sender.userId}});
}

}  // namespace

void HandleStartGroupTask(workflows::Runner& runner, const Sender& sender, const boost::json::object& body) {
  records::GroupTasks groupTask;
  groupTask.Category = StringField(body, "category");
  groupTask.GroupId = StringField(body, "id");
  groupTask.GroupName = StringField(body, "groupName");
  groupTask.Description = StringField(body, "description");
  groupTask.NumberOfSteps = ToUint8(body.at("numberOfSteps"));
  groupTask.GlobalInputs = jsonText(body, "globalInputs");
  groupTask.RememberId = StringField(body, "rememberId");
  if (!files::IsSingleName(groupTask.GroupId)) {
    spdlog::debug("Ignored a group task start with a group id that is not a single name");
    return;
  }
  runner.StartGroupTask(sender.userId, std::move(groupTask));
}

void HandleRunTaskStepAgain(workflows::Runner& runner, const logs::ActivityLog& activityLog, const Sender& sender,
                            const boost::json::object& body) {
  startStepRun(runner, activityLog, sender, body, logs::GroupTasksEntry::StepStartedWithoutInputs, "");
}

void HandleContinueTaskStep(workflows::Runner& runner, const logs::ActivityLog& activityLog, const Sender& sender,
                            const boost::json::object& body) {
  startStepRun(runner, activityLog, sender, body, logs::GroupTasksEntry::StepStartedWithInputs,
               jsonText(body, "taskInputs"));
}

}  // namespace hub
