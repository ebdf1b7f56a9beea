#include "workflows/runner.hpp"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <cstdio>
#include <utility>

#include "base/globals.hpp"
#include "logs/logfields.hpp"
#include "platform/crypto/random.hpp"
#include "realtime/writestarthold.hpp"
#include "workflows/stepcommand.hpp"

namespace workflows {

namespace {

// One write, so the output of runs ending at the same time does not interleave.
void printLog(const std::string& log) {
  std::string line = log + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

}  // namespace

RunClaim::~RunClaim() {
  if (runner_) runner_->release(groupTaskId_);
}

void Runner::Start() {
  std::lock_guard lock(mutex_);
  accepting_ = true;
  skipGrace_ = false;
  slots_.Open();
}

void Runner::Stop() {
  std::unique_lock lock(mutex_);
  accepting_ = false;
  const auto grace = skipGrace_ ? std::chrono::milliseconds(0) : options_.stopGrace;
  for (auto& [id, run] : runs_) run->stopper.Stop(grace);
  slots_.Close();
  // Each run records its interrupted step before it ends; claims not yet used are given up soon.
  runEnded_.wait(lock, [this] { return runs_.empty(); });
  joinEndedRuns();
}

void Runner::SkipGrace() {
  std::lock_guard lock(mutex_);
  skipGrace_ = true;
  for (auto& [id, run] : runs_) run->stopper.Stop(std::chrono::milliseconds(0));
}

void Runner::joinEndedRuns() {
  for (auto& run : endedRuns_) run->thread.join();
  endedRuns_.clear();
}

std::optional<RunClaim> Runner::Claim(const std::string& groupTaskId) {
  std::lock_guard lock(mutex_);
  if (!accepting_ || runs_.contains(groupTaskId)) return std::nullopt;
  runs_.emplace(groupTaskId, std::make_unique<ActiveRun>());
  return RunClaim(this, groupTaskId);
}

void Runner::release(const std::string& groupTaskId) {
  std::lock_guard lock(mutex_);
  auto run = runs_.find(groupTaskId);
  if (run == runs_.end() || run->second->started) return;
  runs_.erase(run);
  runEnded_.notify_all();
}

std::optional<std::string> Runner::StartGroupTask(const std::string& userId, records::GroupTasks groupTask) {
  std::optional<std::string> id = crypto::NewUuid();
  if (!id) {
    spdlog::error("Failed to create a group task id");
    return std::nullopt;
  }
  logs::FieldScope runField{{"groupTaskId", *id}};
  std::optional<RunClaim> claim = Claim(*id);
  if (!claim) {
    spdlog::debug("Refused a group task start while the runner is stopped");
    return std::nullopt;
  }
  groupTask.Id = *id;
  groupTask.CreatorUserId = userId;
  groupTask.CurrentTasksStep = 1;
  groupTask.Status = base::GroupTasksStatusRunning;
  groupTask.StartedAt = clock_.Now();
  records_.Create(groupTask);
  StartRun(std::move(*claim), {.CreatorUserId = userId,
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
  return groupTask.Id;
}

void Runner::StartRun(RunClaim claim, RunGroupTaskArgs args) {
  std::lock_guard lock(mutex_);
  joinEndedRuns();
  const std::string id = std::move(claim.groupTaskId_);
  claim.runner_ = nullptr;
  auto entry = runs_.find(id);
  if (entry == runs_.end()) return;
  if (!accepting_) {
    spdlog::debug("Refused a step run while the runner is stopped");
    runs_.erase(entry);
    runEnded_.notify_all();
    return;
  }
  ActiveRun* run = entry->second.get();
  run->started = true;
  // The thread reports its end under the lock this call holds, so it cannot end before it is stored.
  run->thread = std::thread([this, run, id, args = std::move(args)]() mutable {
    runSteps(run, std::move(args));
    std::lock_guard ended(mutex_);
    auto self = runs_.find(id);
    endedRuns_.push_back(std::move(self->second));
    runs_.erase(self);
    runEnded_.notify_all();
  });
}

bool Runner::Cancel(const std::string& groupTaskId, const std::string& taskStepId, const std::string& userId) {
  std::lock_guard lock(mutex_);
  auto run = runs_.find(groupTaskId);
  if (run == runs_.end() || taskStepId.empty() || run->second->runningStepId != taskStepId ||
      run->second->stopper.Requested()) {
    return false;
  }
  run->second->canceledBy = userId;
  run->second->stopper.Stop(options_.stopGrace);
  return true;
}

void Runner::Run(RunGroupTaskArgs args) {
  ActiveRun run;
  runSteps(&run, std::move(args));
}

void Runner::runSteps(ActiveRun* run, RunGroupTaskArgs args) {
  logs::FieldScope runField{{"groupTaskId", args.GroupTaskId}};
  // Removed before the run reports its end, so a run that follows cannot lose its own note.
  ProcessGroupNote note = processGroups_.NoteOfRun(args.GroupTaskId);
  std::optional<EndedStep> ended;
  while ((ended = runStep(run, args, note, std::move(ended)))) {
    ++args.Step;
    args.StartType = RunGroupTaskStartTypeNormal;
    args.TaskInputs.clear();
  }
}

// The step record in its running state, not yet written: a new one or the reused one.
records::GroupTaskSteps Runner::newStep(const RunGroupTaskArgs& args) const {
  records::GroupTaskSteps step;
  step.GroupTasksId = args.GroupTaskId;
  step.CreatorUserId = args.CreatorUserId;
  step.Step = args.Step;
  step.Status = base::GroupTasksStatusRunning;
  step.Inputs = args.TaskInputs;
  step.StartedAt = clock_.Now();
  step.Id = args.StartType == RunGroupTaskStartTypeNormal ? crypto::NewUuid().value_or("") : args.TaskStepId;
  return step;
}

// Writes the running step (command 4 for a new record, command 5 for the reused one) and the
// running group task (command 6).
void Runner::announceStep(ActiveRun* run, const RunGroupTaskArgs& args, const records::GroupTaskSteps& step) {
  if (args.StartType == RunGroupTaskStartTypeNormal) {
    records_.CreateStep(step);
  } else {
    records_.UpdateStep(step);
  }
  // Read back once a run; after that the run, which alone writes the row, knows it.
  if (run->groupTask) {
    records_.UpdateKnownRow(*run->groupTask, 0, base::GroupTasksStatusRunning);
  } else if (records::GroupTasks stored = records_.UpdateStatus(args.GroupTaskId, base::GroupTasksStatusRunning);
             !stored.Id.empty()) {
    run->groupTask = std::move(stored);
  }
  std::string globalInputs = args.GlobalInputs;
  if (globalInputs.empty() && run->groupTask) globalInputs = run->groupTask->GlobalInputs;
  if (!globalInputs.empty()) {
    if (auto parsed = ParseInputParameters(globalInputs); !parsed.error.empty()) {
      spdlog::error("err unmarshalling global inputs {}", parsed.error);
    }
  }
}

void Runner::applyEffects(ActiveRun* run, const StepDecision& decision, records::GroupTaskSteps& step,
                          const InterruptionDetails& details) {
  effects_.Apply(decision, step, details, run->groupTask ? &*run->groupTask : nullptr);
}

void Runner::endStep(ActiveRun* run, EndedStep& ended) {
  applyEffects(run, ended.decision, ended.step, ended.details);
  liveOutputs_.End(ended.step.Id);
}

std::optional<double> Runner::timeLimitOf(const records::Task& task) const {
  return task.TimeoutSeconds ? task.TimeoutSeconds : options_.defaultTimeoutSeconds;
}

process::Result Runner::runScript(ActiveRun* run, const RunGroupTaskArgs& args, const records::Task& task,
                                  const records::GroupTaskSteps& step, ProcessGroupNote& note,
                                  const std::function<void()>& announce) {
  ScriptArguments command = BuildScriptArguments(task.ScriptPath, args.TaskInputs, args.StartType);
  if (!command.inputsError.empty()) spdlog::error("err unmarshalling task parameter inputs {}", command.inputsError);
  taskFolders_.Prepare(args.GroupTaskId, args.GroupId);

  const RunningStep live{args.GroupTaskId, step.Id, args.Step, args.Category};
  process::Invocation invocation{
      .program = options_.python,
      .args = command.args,
      .workdir = taskFolders_.Folder(args.GroupTaskId) + "/",
      .environment = options_.environment,
      .grace = options_.stopGrace,
      .started =
          [&](int group) {
            note.Record(group);
            announce();
            liveOutputs_.Begin(live);
            std::lock_guard lock(mutex_);
            run->runningStepId = step.Id;
          },
      .output = [&](std::string_view piece, bool last) { liveOutputs_.Add(live, piece, last); }};
  if (std::optional<double> limit = timeLimitOf(task)) {
    invocation.timeLimit = std::chrono::ceil<std::chrono::milliseconds>(std::chrono::duration<double>(*limit));
  }
  process::Result result = process::Run(invocation, &run->stopper);
  {
    std::lock_guard lock(mutex_);
    run->runningStepId.clear();
  }
  return result;
}

std::optional<Interruption> Runner::interruptionOf(ActiveRun* run, const process::Result& result,
                                                   std::string& canceledBy) {
  if (result.timedOut) return Interruption::TimedOut;
  if (!result.stopped) return std::nullopt;
  std::lock_guard lock(mutex_);
  canceledBy = run->canceledBy;
  return canceledBy.empty() ? Interruption::ServerStopped : Interruption::Canceled;
}

// Runs the step of args after the rest of the step before it; when the run goes on, what is left
// of this step for the next one.
std::optional<Runner::EndedStep> Runner::runStep(ActiveRun* run, const RunGroupTaskArgs& args, ProcessGroupNote& note,
                                                 std::optional<EndedStep> previous) {
  records::Group group = categoryGroups_.Group(args.Category, args.GroupId);
  StepDecision start = DecideStepStart(group, args.Step, !args.TaskInputs.empty());
  // Only a script takes a slot, and its step is announced once it has one. No slot: the runner
  // stopped while the step waited for its turn.
  const bool slot = start.end == StepEnd::Run && slots_.Acquire();
  records::GroupTaskSteps step = newStep(args);
  logs::FieldScope stepField{{"taskStepId", step.Id}};
  // The end of the step before and the start of this one are written once, in that order: while
  // this step's script starts up when it has one (python3 takes longer than these writes), else
  // before anything else of this step.
  bool announced = false;
  auto announce = [&] {
    if (std::exchange(announced, true)) return;
    // Their messages (commands 5, 6, 4, 6) start to go out together: one wake-up of a network
    // thread and one write to each dashboard for all of them, not one per message.
    realtime::WriteStartHold together;
    if (previous) endStep(run, *previous);
    announceStep(run, args, step);
  };

  if (start.end == StepEnd::DefinitionMissing) {
    announce();
    spdlog::error("Task definition not found for group {} of category {} step {}", args.GroupId, args.Category,
                  args.Step);
    step.Log = "Task definition not found";
    step.EndedAt = clock_.Now();
    applyEffects(run, start, step);
    return std::nullopt;
  }
  const records::Task& task = group.Tasks[args.Step - 1];
  spdlog::debug("script path {}", task.ScriptPath);
  if (start.end == StepEnd::InputRequired) {
    announce();
    applyEffects(run, start, step);
    return std::nullopt;
  }

  process::Result result;
  if (slot) {
    result = runScript(run, args, task, step, note, announce);
    slots_.Release();
  } else {
    result.stopped = true;
  }
  announce();  // when the script never started

  InterruptionDetails details;
  std::optional<Interruption> interruption = interruptionOf(run, result, details.canceledBy);
  StepOutcome outcome = DecideOutcome(result);
  if (interruption) {
    if (*interruption == Interruption::TimedOut) details.timeoutSeconds = fmt::format("{}", *timeLimitOf(task));
    spdlog::warn("Step {} of group task {} was ended before it finished", step.Id, args.GroupTaskId);
    outcome.log = InterruptedLog(result.output, *interruption, details.canceledBy, details.timeoutSeconds);
  } else if (outcome.status != base::GroupTasksStatusFinished) {
    logs::FieldScope statusField{{"status", outcome.status}};
    if (outcome.exitedNonZero) spdlog::error("exit code {}", result.exitCode);
    spdlog::error("error exec command {}", outcome.error);
  }

  printLog(outcome.log);
  step.Log = outcome.log;
  step.EndedAt = clock_.Now();
  // Before the next script starts, which may write into the same folder.
  if (args.StartType != RunGroupTaskStartTypeUndo) {
    if (std::string files = taskFolders_.PublishCreatedFiles(args.GroupTaskId); !files.empty()) step.Files = files;
  }

  StepDecision end =
      interruption ? DecideInterruption(*interruption) : DecideStepEnd(outcome, group, args.Step, args.StartType);
  EndedStep ended{std::move(end), std::move(step), std::move(details)};
  if (ended.decision.end == StepEnd::NextStep) return ended;
  endStep(run, ended);
  return std::nullopt;
}

}  // namespace workflows
