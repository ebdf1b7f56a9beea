/*
 * Turns steps and group tasks still recorded as running into failed ones, in two passes. The steps
 * come first, because applying their interruption also fails their group tasks; the second pass
 * then reads what is still running and fails it directly.
 */
#include "workflows/recovery.hpp"

#include <spdlog/spdlog.h>

#include "base/globals.hpp"
#include "logs/logfields.hpp"

namespace workflows {

void Recovery::RecoverInterruptedRuns() const {
  auto steps = groupTasks_.StepsWithStatus(base::GroupTasksStatusRunning);
  // A failed read ends the whole recovery, so the second pass does not fail group tasks whose
  // steps were not handled.
  if (!steps.LogFailure("Failed to read the running group task steps")) return;
  for (records::GroupTaskSteps& step : *steps) {
    logs::FieldScope stepFields{
        {"groupTaskId", step.GroupTasksId}, {"taskStepId", step.Id}, {"status", base::GroupTasksStatusFailed}};
    spdlog::warn("Step {} of group task {} was running when the server stopped; it is recorded as failed", step.Id,
                 step.GroupTasksId);
    // Ended before the step is recorded as failed, since a failed step can be run again and would
    // meet the old processes.
    processGroups_.EndLeftover(step.GroupTasksId);
    step.Log = InterruptedLog(step.Log, Interruption::ServerRestarted, "", "");
    // The time of the recovery, not the moment the script really ended.
    step.EndedAt = clock_.Now();
    effects_.Apply(DecideInterruption(Interruption::ServerRestarted), step);
  }

  auto groupTasks = groupTasks_.GroupTasksWithStatus(base::GroupTasksStatusRunning);
  if (!groupTasks.LogFailure("Failed to read the running group tasks")) return;
  for (const records::GroupTasks& groupTask : *groupTasks) {
    logs::FieldScope runFields{{"groupTaskId", groupTask.Id}, {"status", base::GroupTasksStatusFailed}};
    processGroups_.EndLeftover(groupTask.Id);
    records_.UpdateStatus(groupTask.Id, base::GroupTasksStatusFailed);
    activityLog_.Add(logs::GroupTasksEntry::GroupTaskStatusChanged,
                     {{"groupTaskId", groupTask.Id}, {"status", "failed"}});
  }
}

}  // namespace workflows
