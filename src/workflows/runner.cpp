#include "workflows/runner.hpp"

#include <spdlog/spdlog.h>

#include <boost/json/value_from.hpp>
#include <cstdio>
#include <thread>

#include "base/globals.hpp"
#include "base/time.hpp"
#include "logs/activitylog.hpp"
#include "platform/crypto/random.hpp"
#include "platform/process/process.hpp"
#include "realtime/delivery.hpp"
#include "store/records.hpp"
#include "workflows/definitions.hpp"
#include "workflows/grouptaskrecords.hpp"
#include "workflows/stepcommand.hpp"
#include "workflows/taskfolder.hpp"

namespace workflows {

namespace {

// An update of the group task that sets only its status.
records::GroupTasks withStatus(uint8_t status) {
  records::GroupTasks update;
  update.Status = status;
  return update;
}

void logStepStatus(const records::GroupTaskSteps& step, const std::string& status) {
  logs::AddGroupTasksLog(5, {{"taskStepId", step.Id}, {"groupTaskId", step.GroupTasksId}, {"status", status}});
}

void logGroupTaskStatus(const std::string& groupTaskId, const std::string& status) {
  logs::AddGroupTasksLog(2, {{"groupTaskId", groupTaskId}, {"status", status}});
}

// The step record in its running state: a new one (command 4) or the reused one (command 5).
records::GroupTaskSteps beginStep(const RunGroupTaskArgs& args) {
  records::GroupTaskSteps step;
  step.GroupTasksId = args.GroupTaskId;
  step.CreatorUserId = args.CreatorUserId;
  step.Step = args.Step;
  step.Status = base::GroupTasksStatusRunning;
  step.Inputs = args.TaskInputs;
  step.StartedAt = base::Now();
  if (args.StartType != RunGroupTaskStartTypeNormal) {
    step.Id = args.TaskStepId;
    updateGroupTaskSteps(step);
    return step;
  }
  step.Id = crypto::NewUuid().value_or("");
  if (auto inserted = store::InsertGroupTaskSteps(store::DB, step); !inserted.ok()) {
    spdlog::error("Failed to insert group task step {}", inserted.error);
  }
  realtime::BroadcastMessage({.Cmd = base::SentCmd::NewGroupTaskStep, .Body = boost::json::value_from(step)});
  return step;
}

// Step and group task end as failed: the step's record is written, then the group task.
void failStep(records::GroupTaskSteps& step) {
  step.Status = base::GroupTasksStatusFailed;
  updateGroupTaskSteps(step);
  updateGroupTask(step.GroupTasksId, withStatus(base::GroupTasksStatusFailed));
  logGroupTaskStatus(step.GroupTasksId, "failed");
}

// One write, so the output of runs ending at the same time does not interleave.
void printLog(const std::string& log) {
  std::string line = log + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

// Runs the step of args; true when the run goes on with the next step.
bool runStep(const RunGroupTaskArgs& args) {
  records::Group group = GetCategoryGroupTaskByCategoryAndGroupId(args.Category, args.GroupId);
  records::GroupTaskSteps step = beginStep(args);
  records::GroupTasks groupTask = updateGroupTask(args.GroupTaskId, withStatus(base::GroupTasksStatusRunning));

  std::string globalInputs = args.GlobalInputs.empty() ? groupTask.GlobalInputs : args.GlobalInputs;
  if (!globalInputs.empty()) {
    if (auto parsed = ParseInputParameters(globalInputs); !parsed.error.empty()) {
      spdlog::error("err unmarshalling global inputs {}", parsed.error);
    }
  }

  if (group.Id.empty() || args.Step == 0 || args.Step > group.Tasks.size()) {
    spdlog::error("Task definition not found for group {} of category {} step {}", args.GroupId, args.Category,
                  args.Step);
    step.Log = "Task definition not found";
    step.EndedAt = base::Now();
    logStepStatus(step, "failed");
    failStep(step);
    return false;
  }
  const records::Task& task = group.Tasks[args.Step - 1];
  spdlog::debug("script path {}", task.ScriptPath);

  if (!task.Parameters.empty() && args.TaskInputs.empty()) {
    updateGroupTask(args.GroupTaskId, withStatus(base::GroupTasksStatusInputRequired));
    step.Status = base::GroupTasksStatusInputRequired;
    updateGroupTaskSteps(step);
    logStepStatus(step, "input required");
    return false;
  }

  ScriptArguments command = BuildScriptArguments(task.ScriptPath, args.TaskInputs, args.StartType);
  if (!command.inputsError.empty()) spdlog::error("err unmarshalling task parameter inputs {}", command.inputsError);

  PrepareGroupTaskFolder(args.GroupTaskId, args.GroupId);
  process::Result result = process::Run("python3", command.args, GroupTaskFolder(args.GroupTaskId) + "/");
  StepOutcome outcome = DecideOutcome(result);
  if (outcome.status == base::GroupTasksStatusFinished) {
    logStepStatus(step, "finished");
  } else {
    if (outcome.exitedNonZero) spdlog::error("exit code {}", result.exitCode);
    spdlog::error("error exec command {}", outcome.error);
    logStepStatus(step, "failed");
  }

  printLog(outcome.log);
  step.Status = outcome.status;
  step.Log = outcome.log;
  step.EndedAt = base::Now();
  if (args.StartType != RunGroupTaskStartTypeUndo) {
    if (std::string files = PublishCreatedFiles(args.GroupTaskId); !files.empty()) step.Files = files;
  }

  if (outcome.status == base::GroupTasksStatusFailed) {
    failStep(step);
    return false;
  }
  updateGroupTaskSteps(step);

  if (task.OnFinish == "pause") {
    bool undo = args.StartType == RunGroupTaskStartTypeUndo;
    std::string status = undo ? "Undo ended" : "paused";
    if (undo) {
      // A single space empties the columns: the partial update skips empty texts.
      step.Inputs = " ";
      step.Files = " ";
    }
    logGroupTaskStatus(args.GroupTaskId, status);
    logStepStatus(step, status);
    step.Status = undo ? base::GroupTasksStatusUndoEnded : base::GroupTasksStatusPaused;
    updateGroupTaskSteps(step);
    updateGroupTask(args.GroupTaskId, withStatus(step.Status));
    return false;
  }

  if (args.Step < group.Tasks.size()) {
    uint8_t next = args.Step + 1;
    records::GroupTasks update;
    update.CurrentTasksStep = next;
    updateGroupTask(args.GroupTaskId, update);
    logs::AddGroupTasksLog(9, {{"groupTaskId", args.GroupTaskId}, {"step", std::to_string(next)}});
    return true;
  }
  groupTaskFinished(args.GroupTaskId);
  return false;
}

}  // namespace

void StartGroupTask(const std::string& userId, records::GroupTasks groupTask) {
  std::optional<std::string> id = crypto::NewUuid();
  if (!id) {
    spdlog::error("Failed to create a group task id");
    return;
  }
  groupTask.Id = *id;
  groupTask.CreatorUserId = userId;
  groupTask.CurrentTasksStep = 1;
  groupTask.Status = base::GroupTasksStatusRunning;
  groupTask.StartedAt = base::Now();
  if (auto inserted = store::InsertGroupTasks(store::DB, groupTask); !inserted.ok()) {
    spdlog::error("Failed to insert group task {}", inserted.error);
  }
  realtime::BroadcastMessage({.Cmd = base::SentCmd::NewGroupTaskStarted, .Body = boost::json::value_from(groupTask)});
  StartRunGroupTask({.CreatorUserId = userId,
                     .StartType = RunGroupTaskStartTypeNormal,
                     .GroupTaskId = groupTask.Id,
                     .Category = groupTask.Category,
                     .GroupId = groupTask.GroupId,
                     .Step = 1,
                     .TaskStepId = "",
                     .GlobalInputs = groupTask.GlobalInputs,
                     .TaskInputs = ""});
  logs::AddGroupTasksLog(0,
                         {{"userId", userId}, {"groupTaskId", groupTask.Id}, {"groupTaskName", groupTask.GroupName}});
}

void RunGroupTask(RunGroupTaskArgs args) {
  while (runStep(args)) {
    ++args.Step;
    args.StartType = RunGroupTaskStartTypeNormal;
    args.TaskInputs.clear();
  }
}

void StartRunGroupTask(RunGroupTaskArgs args) { std::thread(RunGroupTask, std::move(args)).detach(); }

}  // namespace workflows
