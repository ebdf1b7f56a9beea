#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/clock.hpp"
#include "logs/activitylog.hpp"
#include "records/grouptasks.hpp"
#include "workflows/categorygroup.hpp"
#include "workflows/grouptaskrecords.hpp"
#include "workflows/runargs.hpp"
#include "workflows/stepdecision.hpp"
#include "workflows/taskfolder.hpp"

namespace workflows {

// Runs group tasks step by step, one thread per run waiting on its python3 children. Runs are
// accepted between Start and Stop.
class Runner {
 public:
  Runner(const CategoryGroups& categoryGroups, const GroupTaskRecords& records, const TaskFolders& taskFolders,
         const logs::ActivityLog& activityLog, const base::Clock& clock)
      : categoryGroups_(categoryGroups),
        records_(records),
        taskFolders_(taskFolders),
        activityLog_(activityLog),
        clock_(clock) {}
  ~Runner() { Stop(); }
  Runner(const Runner&) = delete;
  Runner& operator=(const Runner&) = delete;

  void Start();
  // Refuses new runs and waits for the runs under way to end (their scripts have no time limit).
  // Not to be called from a run.
  void Stop();
  void SkipGrace();

  // Creates the group task (id, creator, step 1, running, start time), announces it (command 3,
  // RememberId included), starts its first step on a thread of its own and writes entry 0.
  // Returns at once.
  void StartGroupTask(const std::string& userId, records::GroupTasks groupTask);

  // Run on a new thread.
  void StartRun(RunGroupTaskArgs args);

  // Runs one step and, while nothing stops it, the following ones, on the calling thread.
  void Run(RunGroupTaskArgs args);

 private:
  bool accepting();
  bool runStep(const RunGroupTaskArgs& args);
  records::GroupTaskSteps beginStep(const RunGroupTaskArgs& args);
  void apply(const StepDecision& decision, records::GroupTaskSteps& step);
  void joinEndedRuns();  // with mutex_ held

  const CategoryGroups& categoryGroups_;
  const GroupTaskRecords& records_;
  const TaskFolders& taskFolders_;
  const logs::ActivityLog& activityLog_;
  const base::Clock& clock_;

  std::mutex mutex_;
  bool accepting_ = false;
  uint64_t nextRunId_ = 0;
  std::map<uint64_t, std::thread> runs_;
  std::vector<uint64_t> endedRuns_;  // runs whose thread is about to return, not yet joined
};

}  // namespace workflows
