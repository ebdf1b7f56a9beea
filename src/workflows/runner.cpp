#include "workflows/runner.hpp"

#include <spdlog/spdlog.h>

#include <cstdio>

#include "base/globals.hpp"
#include "platform/crypto/random.hpp"
#include "platform/process/process.hpp"
#include "workflows/stepcommand.hpp"

namespace workflows {

namespace {

// An update of the group task that sets only its status.
records::GroupTasks withStatus(uint8_t status) {
  records::GroupTasks update;
  update.Status = status;
  return update;
}

// One write, so the output of runs ending at the same time does not interleave.
void printLog(const std::string& log) {
  std::string line = log + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

}  // namespace

void Runner::Start() {
  std::lock_guard lock(mutex_);
  accepting_ = true;
}

void Runner::Stop() {
  std::map<uint64_t, std::thread> runs;
  {
    std::lock_guard lock(mutex_);
    accepting_ = false;
    runs = std::move(runs_);
    runs_.clear();
    endedRuns_.clear();
  }
  for (auto& [id, thread] : runs) thread.join();
}

void Runner::SkipGrace() {}

bool Runner::accepting() {
  std::lock_guard lock(mutex_);
  return accepting_;
}

void Runner::joinEndedRuns() {
  for (uint64_t id : endedRuns_) {
    auto run = runs_.find(id);
    if (run == runs_.end()) continue;  // joined by Stop already
    run->second.join();
    runs_.erase(run);
  }
  endedRuns_.clear();
}

void Runner::StartGroupTask(const std::string& userId, records::GroupTasks groupTask) {
  if (!accepting()) {
    spdlog::debug("Refused a group task start while the runner is stopped");
    return;
  }
  std::optional<std::string> id = crypto::NewUuid();
  if (!id) {
    spdlog::error("Failed to create a group task id");
    return;
  }
  groupTask.Id = *id;
  groupTask.CreatorUserId = userId;
  groupTask.CurrentTasksStep = 1;
  groupTask.Status = base::GroupTasksStatusRunning;
  groupTask.StartedAt = clock_.Now();
  records_.Create(groupTask);
  StartRun({.CreatorUserId = userId,
            .StartType = RunGroupTaskStartTypeNormal,
            .GroupTaskId = groupTask.Id,
            .Category = groupTask.Category,
            .GroupId = groupTask.GroupId,
            .Step = 1,
            .TaskStepId = "",
            .GlobalInputs = groupTask.GlobalInputs,
            .TaskInputs = ""});
  activityLog_.Add(logs::GroupTasksEntry::GroupTaskStarted,
                   {{"userId", userId}, {"groupTaskId", groupTask.Id}, {"groupTaskName", groupTask.GroupName}});
}

void Runner::StartRun(RunGroupTaskArgs args) {
  std::lock_guard lock(mutex_);
  if (!accepting_) {
    spdlog::debug("Refused a step run while the runner is stopped");
    return;
  }
  joinEndedRuns();
  const uint64_t id = nextRunId_++;
  // The thread reports its end under the lock this call holds, so it cannot report before it is listed.
  runs_.emplace(id, std::thread([this, id, args = std::move(args)]() mutable {
                  Run(std::move(args));
                  std::lock_guard ended(mutex_);
                  endedRuns_.push_back(id);
                }));
}

void Runner::Run(RunGroupTaskArgs args) {
  while (runStep(args)) {
    ++args.Step;
    args.StartType = RunGroupTaskStartTypeNormal;
    args.TaskInputs.clear();
  }
}

// The step record in its running state: a new one (command 4) or the reused one (command 5).
records::GroupTaskSteps Runner::beginStep(const RunGroupTaskArgs& args) {
  records::GroupTaskSteps step;
  step.GroupTasksId = args.GroupTaskId;
  step.CreatorUserId = args.CreatorUserId;
  step.Step = args.Step;
  step.Status = base::GroupTasksStatusRunning;
  step.Inputs = args.TaskInputs;
  step.StartedAt = clock_.Now();
  if (args.StartType != RunGroupTaskStartTypeNormal) {
    step.Id = args.TaskStepId;
    records_.UpdateStep(step);
    return step;
  }
  step.Id = crypto::NewUuid().value_or("");
  records_.CreateStep(step);
  return step;
}

void Runner::apply(const StepDecision& decision, records::GroupTaskSteps& step) {
  struct Apply {
    Runner& runner;
    records::GroupTaskSteps& step;

    void operator()(const WriteStep& write) const {
      step.Status = write.status;
      if (write.emptyUndoneFields) {
        // A single space empties the columns: the partial update skips empty texts.
        step.Inputs = " ";
        step.Files = " ";
      }
      runner.records_.UpdateStep(step);
    }
    void operator()(const WriteGroupTaskStatus& write) const {
      runner.records_.Update(step.GroupTasksId, withStatus(write.status));
    }
    void operator()(const MoveToStep& move) const {
      records::GroupTasks update;
      update.CurrentTasksStep = move.step;
      runner.records_.Update(step.GroupTasksId, update);
    }
    void operator()(const FinishGroupTask&) const { runner.records_.Finish(step.GroupTasksId); }
    void operator()(const StepStatusEntry& entry) const {
      runner.activityLog_.Add(logs::GroupTasksEntry::StepStatusChanged,
                              {{"taskStepId", step.Id}, {"groupTaskId", step.GroupTasksId}, {"status", entry.status}});
    }
    void operator()(const GroupTaskStatusEntry& entry) const {
      runner.activityLog_.Add(logs::GroupTasksEntry::GroupTaskStatusChanged,
                              {{"groupTaskId", step.GroupTasksId}, {"status", entry.status}});
    }
    void operator()(const NextStepEntry& entry) const {
      runner.activityLog_.Add(logs::GroupTasksEntry::MovedToNextStep,
                              {{"groupTaskId", step.GroupTasksId}, {"step", std::to_string(entry.step)}});
    }
  };
  for (const StepEffect& effect : decision.effects) std::visit(Apply{*this, step}, effect);
}

// Runs the step of args; true when the run goes on with the next step.
bool Runner::runStep(const RunGroupTaskArgs& args) {
  records::Group group = categoryGroups_.Group(args.Category, args.GroupId);
  records::GroupTaskSteps step = beginStep(args);
  records::GroupTasks groupTask = records_.Update(args.GroupTaskId, withStatus(base::GroupTasksStatusRunning));

  std::string globalInputs = args.GlobalInputs.empty() ? groupTask.GlobalInputs : args.GlobalInputs;
  if (!globalInputs.empty()) {
    if (auto parsed = ParseInputParameters(globalInputs); !parsed.error.empty()) {
      spdlog::error("err unmarshalling global inputs {}", parsed.error);
    }
  }

  StepDecision start = DecideStepStart(group, args.Step, !args.TaskInputs.empty());
  if (start.end == StepEnd::DefinitionMissing) {
    spdlog::error("Task definition not found for group {} of category {} step {}", args.GroupId, args.Category,
                  args.Step);
    step.Log = "Task definition not found";
    step.EndedAt = clock_.Now();
    apply(start, step);
    return false;
  }
  const records::Task& task = group.Tasks[args.Step - 1];
  spdlog::debug("script path {}", task.ScriptPath);
  if (start.end == StepEnd::InputRequired) {
    apply(start, step);
    return false;
  }

  ScriptArguments command = BuildScriptArguments(task.ScriptPath, args.TaskInputs, args.StartType);
  if (!command.inputsError.empty()) spdlog::error("err unmarshalling task parameter inputs {}", command.inputsError);

  taskFolders_.Prepare(args.GroupTaskId, args.GroupId);
  process::Result result = process::Run("python3", command.args, taskFolders_.Folder(args.GroupTaskId) + "/");
  StepOutcome outcome = DecideOutcome(result);
  if (outcome.status != base::GroupTasksStatusFinished) {
    if (outcome.exitedNonZero) spdlog::error("exit code {}", result.exitCode);
    spdlog::error("error exec command {}", outcome.error);
  }

  printLog(outcome.log);
  step.Status = outcome.status;
  step.Log = outcome.log;
  step.EndedAt = clock_.Now();
  if (args.StartType != RunGroupTaskStartTypeUndo) {
    if (std::string files = taskFolders_.PublishCreatedFiles(args.GroupTaskId); !files.empty()) step.Files = files;
  }

  StepDecision end = DecideStepEnd(outcome, group, args.Step, args.StartType);
  apply(end, step);
  return end.end == StepEnd::NextStep;
}

}  // namespace workflows
