#pragma once

#include "base/clock.hpp"
#include "logs/activitylog.hpp"
#include "store/grouptasksrepository.hpp"
#include "workflows/grouptaskrecords.hpp"
#include "workflows/stepeffects.hpp"
#include "workflows/stepprocessgroups.hpp"

namespace workflows {

// What a server that did not stop cleanly (a crash, a kill) left recorded as running, set right
// at start-up before any run is accepted.
class Recovery {
 public:
  Recovery(store::GroupTasksRepository& groupTasks, const GroupTaskRecords& records,
           const StepProcessGroups& processGroups, const logs::ActivityLog& activityLog, const base::Clock& clock)
      : groupTasks_(groupTasks),
        processGroups_(processGroups),
        effects_(records, activityLog),
        records_(records),
        activityLog_(activityLog),
        clock_(clock) {}

  // Each step recorded as running: what its script left running is ended, then it is failed with
  // a last log line saying that the server restarted while it ran, and so is its group task
  // (entries 18, 5 and 2). A group task recorded as running without such a step (its first step
  // still waited for its turn) is failed too (entry 2). Such a step can be run again as any failed one.
  void RecoverInterruptedRuns() const;

 private:
  store::GroupTasksRepository& groupTasks_;
  const StepProcessGroups& processGroups_;
  const StepEffects effects_;
  const GroupTaskRecords& records_;
  const logs::ActivityLog& activityLog_;
  const base::Clock& clock_;
};

}  // namespace workflows
