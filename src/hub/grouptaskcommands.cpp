/*
 * Turns command bodies into group task starts and step runs. A start fills a group task record and
 * hands it to the runner. The two step commands share startStepRun, which claims the waiting step
 * before the runner gets it, and differ in their log entry and task inputs. StoredCategoryOf
 * serves the permission check, which comes before any of these handlers. The handlers expect
 * fields that the command's row has already checked.
 */
#include "hub/grouptaskcommands.hpp"

#include <spdlog/spdlog.h>

#include "base/utils.hpp"
#include "hub/bodyfields.hpp"
#include "platform/files/files.hpp"

namespace hub {

namespace {

// The JSON text of an "any" field as the server writes it; "null" when it is absent.
std::string jsonText(const boost::json::object& body, std::string_view key) {
  // A default-constructed value is JSON null, so an absent field and an explicit null give the
  // same text.
  const boost::json::value* value = body.if_contains(key);
  return base::MarshalJson(value ? *value : boost::json::value());
}

// Starts the step of the body on a run of its own, then writes the log entry; ignored when the
// ids could not serve as folder names or the step is not the one its group task waits at.
void startStepRun(const workflows::WaitingSteps& waitingSteps, workflows::Runner& runner,
                  const logs::ActivityLog& activityLog, const Sender& sender, const boost::json::object& body,
                  logs::GroupTasksEntry logEntry, std::string taskInputs) {
  workflows::StepRequest request{.groupTaskId = StringField(body, "groupTaskId"),
                                 .category = StringField(body, "category"),
                                 .groupId = StringField(body, "groupId"),
                                 .step = ToUint8(body.at("step")),
                                 .taskStepId = StringField(body, "taskStepId")};
  // Checked before the claim, so that a request ignored for its ids leaves the waiting step
  // unclaimed.
  if (!files::IsSingleName(request.groupTaskId) || !files::IsSingleName(request.groupId)) {
    spdlog::debug("Ignored a step run with a group task or group id that is not a single name");
    return;
  }
  std::optional<workflows::WaitingStep> waiting = waitingSteps.Claim(request);
  if (!waiting) return;
  // The claim moves into the run. The request's strings are copied rather than moved, because the
  // log entry below still reads them.
  runner.StartRun(std::move(waiting->claim), {.CreatorUserId = sender.userId,
                                              .StartType = workflows::RunGroupTaskStartTypeTryAgain,
                                              .GroupTaskId = request.groupTaskId,
                                              .Category = request.category,
                                              .GroupId = request.groupId,
                                              .Step = request.step,
                                              .TaskStepId = request.taskStepId,
                                              .GlobalInputs = "",
                                              .TaskInputs = std::move(taskInputs)});
  activityLog.Add(
      logEntry, {{"taskStepId", request.taskStepId}, {"groupTaskId", request.groupTaskId}, {"userId", sender.userId}});
}

}  // namespace

void HandleStartGroupTask(workflows::Runner& runner, const Sender& sender, const boost::json::object& body) {
  records::GroupTasks groupTask;
  groupTask.Category = StringField(body, "category");
  // This command names the group "id", whereas the step commands call it "groupId".
  groupTask.GroupId = StringField(body, "id");
  groupTask.GroupName = StringField(body, "groupName");
  groupTask.Description = StringField(body, "description");
  groupTask.NumberOfSteps = ToUint8(body.at("numberOfSteps"));
  groupTask.GlobalInputs = jsonText(body, "globalInputs");
  groupTask.RememberId = StringField(body, "rememberId");
  // Only the group id is tested here: the body of a start carries no group task id.
  if (!files::IsSingleName(groupTask.GroupId)) {
    spdlog::debug("Ignored a group task start with a group id that is not a single name");
    return;
  }
  runner.StartGroupTask(sender.userId, std::move(groupTask));
}

std::optional<std::string> StoredCategoryOf(store::GroupTasksRepository& groupTasks, const boost::json::object& body) {
  const boost::json::value* id = body.if_contains("groupTaskId");
  // This runs during the permission check, before the row's fields are checked, so it has to test
  // the id's presence and type itself.
  if (!id || !id->is_string()) return std::nullopt;
  auto groupTask = groupTasks.FindGroupTask(std::string(id->get_string()));
  // A failed read and a missing row both give no category. RunCommand then answers Unknown and the
  // handler does not run, so a database failure never lets a command through.
  if (!groupTask.LogFailure("Failed to read group task") || !*groupTask) return std::nullopt;
  return (*groupTask)->Category;
}

void HandleRunTaskStepAgain(const workflows::WaitingSteps& waitingSteps, workflows::Runner& runner,
                            const logs::ActivityLog& activityLog, const Sender& sender,
                            const boost::json::object& body) {
  startStepRun(waitingSteps, runner, activityLog, sender, body, logs::GroupTasksEntry::StepStartedWithoutInputs, "");
}

void HandleContinueTaskStep(const workflows::WaitingSteps& waitingSteps, workflows::Runner& runner,
                            const logs::ActivityLog& activityLog, const Sender& sender,
                            const boost::json::object& body) {
  // Inputs travel as JSON text: {"a": 1} is serialised whole, and an absent field arrives as
  // "null".
  startStepRun(waitingSteps, runner, activityLog, sender, body, logs::GroupTasksEntry::StepStartedWithInputs,
               jsonText(body, "taskInputs"));
}

}  // namespace hub
