#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/clock.hpp"
#include "logs/activitylog.hpp"
#include "platform/process/process.hpp"
#include "records/grouptasks.hpp"
#include "workflows/categorygroup.hpp"
#include "workflows/grouptaskrecords.hpp"
#include "workflows/liveoutput.hpp"
#include "workflows/runargs.hpp"
#include "workflows/stepdecision.hpp"
#include "workflows/stepeffects.hpp"
#include "workflows/stepprocessgroups.hpp"
#include "workflows/stepslots.hpp"
#include "workflows/taskfolder.hpp"

namespace workflows {

struct RunnerOptions {
  size_t concurrency = 4 * std::max(1u, std::thread::hardware_concurrency());  // scripts at once
  std::chrono::milliseconds stopGrace = std::chrono::seconds(10);              // from SIGTERM to SIGKILL
  std::optional<double> defaultTimeoutSeconds;                                 // for tasks whose definition sets none
  std::optional<std::vector<std::string>> environment;  // of the scripts; the server's own when absent
  std::string python = "python3";                       // the interpreter, a path or a name on the search path
};

class Runner;

// The right to start the one run a group task may have. While it is held no other claim on the
// group task succeeds; given up when destroyed without being handed to StartRun.
class RunClaim {
 public:
  RunClaim(RunClaim&& other) noexcept : runner_(other.runner_), groupTaskId_(std::move(other.groupTaskId_)) {
    other.runner_ = nullptr;
  }
  RunClaim& operator=(RunClaim&&) = delete;
  RunClaim(const RunClaim&) = delete;
  RunClaim& operator=(const RunClaim&) = delete;
  ~RunClaim();

 private:
  friend class Runner;
  RunClaim(Runner* runner, std::string groupTaskId) : runner_(runner), groupTaskId_(std::move(groupTaskId)) {}

  Runner* runner_;
  std::string groupTaskId_;
};

// Runs group tasks step by step, one thread per run waiting on its python3 children; at most one
// run per group task, at most options.concurrency scripts at once (the others wait their turn in
// arrival order). Runs are accepted between Start and Stop.
class Runner {
 public:
  Runner(const CategoryGroups& categoryGroups, const GroupTaskRecords& records, const TaskFolders& taskFolders,
         const StepProcessGroups& processGroups, LiveOutputs& liveOutputs, const logs::ActivityLog& activityLog,
         const base::Clock& clock, RunnerOptions options = {})
      : categoryGroups_(categoryGroups),
        records_(records),
        taskFolders_(taskFolders),
        processGroups_(processGroups),
        liveOutputs_(liveOutputs),
        activityLog_(activityLog),
        effects_(records, activityLog),
        clock_(clock),
        options_(std::move(options)),
        slots_(options_.concurrency) {}
  ~Runner() { Stop(); }
  Runner(const Runner&) = delete;
  Runner& operator=(const Runner&) = delete;

  void Start();
  // Refuses new runs, ends the running scripts (SIGTERM to their process groups, SIGKILL after the
  // grace period), records their steps as interrupted and waits for every run to end. Not to be
  // called from a run.
  void Stop();
  // SIGKILL at once to what still runs, and no grace period for the Stop that follows. Any thread,
  // also before Stop begins.
  void SkipGrace();

  // Creates the group task (id, creator, step 1, running, start time), announces it (command 3,
  // RememberId included), starts its first step on a thread of its own and writes entry 0.
  // Returns at once, with the new id; none when the runner refused.
  std::optional<std::string> StartGroupTask(const std::string& userId, records::GroupTasks groupTask);

  // None while the group task has a run (waiting for its turn or running) or the runner is stopped.
  std::optional<RunClaim> Claim(const std::string& groupTaskId);
  // The run, on a thread of its own.
  void StartRun(RunClaim claim, RunGroupTaskArgs args);

  // Ends the script of the step if it runs now: its process group gets SIGTERM, then SIGKILL after
  // the grace period, and the step is recorded as canceled by the user. False when it does not run.
  bool Cancel(const std::string& groupTaskId, const std::string& taskStepId, const std::string& userId);

  // Runs one step and, while nothing stops it, the following ones, on the calling thread.
  void Run(RunGroupTaskArgs args);

 private:
  friend class RunClaim;
  struct ActiveRun {
    std::thread thread;
    process::Stopper stopper;
    std::string runningStepId;  // the step whose script runs now
    std::string canceledBy;
    bool started = false;  // the thread was started
    // The group task's row as the run last wrote it, once its first announcement read it back;
    // only the run's thread uses it.
    std::optional<records::GroupTasks> groupTask;
  };

  // A step whose run goes on with the next one: its record is written while the next script starts.
  struct EndedStep {
    StepDecision decision;
    records::GroupTaskSteps step;
    InterruptionDetails details;
  };

  void release(const std::string& groupTaskId);
  void runSteps(ActiveRun* run, RunGroupTaskArgs args);
  std::optional<EndedStep> runStep(ActiveRun* run, const RunGroupTaskArgs& args, ProcessGroupNote& note,
                                   std::optional<EndedStep> previous);
  records::GroupTaskSteps newStep(const RunGroupTaskArgs& args) const;
  void announceStep(ActiveRun* run, const RunGroupTaskArgs& args, const records::GroupTaskSteps& step);
  void endStep(ActiveRun* run, EndedStep& ended);
  void applyEffects(ActiveRun* run, const StepDecision& decision, records::GroupTaskSteps& step,
                    const InterruptionDetails& details = {});
  // announce is called once the child runs, before its output is read.
  process::Result runScript(ActiveRun* run, const RunGroupTaskArgs& args, const records::Task& task,
                            const records::GroupTaskSteps& step, ProcessGroupNote& note,
                            const std::function<void()>& announce);
  std::optional<Interruption> interruptionOf(ActiveRun* run, const process::Result& result, std::string& canceledBy);
  std::optional<double> timeLimitOf(const records::Task& task) const;
  void joinEndedRuns();  // with mutex_ held

  const CategoryGroups& categoryGroups_;
  const GroupTaskRecords& records_;
  const TaskFolders& taskFolders_;
  const StepProcessGroups& processGroups_;
  LiveOutputs& liveOutputs_;
  const logs::ActivityLog& activityLog_;
  const StepEffects effects_;
  const base::Clock& clock_;
  const RunnerOptions options_;
  StepSlots slots_;

  std::mutex mutex_;
  std::condition_variable runEnded_;
  bool accepting_ = false;
  bool skipGrace_ = false;
  std::map<std::string, std::unique_ptr<ActiveRun>> runs_;  // by group task id
  std::vector<std::unique_ptr<ActiveRun>> endedRuns_;       // threads about to return, not yet joined
};

}  // namespace workflows
