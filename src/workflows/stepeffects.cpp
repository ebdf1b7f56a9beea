/*
 * Carries out a StepDecision by walking its effects in order and dispatching each to a record
 * write or an activity log entry. The caller's step record is changed in place, so later effects
 * and the caller see the new status. When the group task's row is already known, writes go through
 * that row, and a step write directly followed by a group task write is merged into one call.
 */
#include "workflows/stepeffects.hpp"

#include <variant>

namespace workflows {

namespace {

// Lives for one Apply call and owns nothing. Its operators are const, yet they change the step and
// the known row, because the members only refer to them.
struct Applier {
  const GroupTaskRecords& records;
  const logs::ActivityLog& activityLog;
  records::GroupTaskSteps& step;
  const InterruptionDetails& details;
  records::GroupTasks* knownRow;

  void operator()(const WriteStep& write) const {
    change(write);
    records.UpdateStep(step);
  }
  // With the row known, the step's write and the group task's effect right after it in one
  // statement; false when that effect writes no group task.
  bool writeStepWith(const WriteStep& write, const StepEffect& next) const {
    const auto* move = std::get_if<MoveToStep>(&next);
    const auto* status = std::get_if<WriteGroupTaskStatus>(&next);
    const bool finish = std::holds_alternative<FinishGroupTask>(next);
    // Must return before change, so that on false the step is untouched and the caller applies the
    // effect the ordinary way.
    if (!knownRow || !(move || status || finish)) return false;
    change(write);
    if (finish) {
      records.FinishWithStep(step, *knownRow);
    } else {
      // At most one of the two is set, and the other goes in as 0: a WriteStep followed by
      // MoveToStep{3} passes step 3 and status 0.
      records.UpdateStepAndKnownRow(step, *knownRow, move ? move->step : 0, status ? status->status : 0);
    }
    return true;
  }
  void change(const WriteStep& write) const {
    step.Status = write.status;
    // These values also stay in the caller's record after the write.
    if (write.emptyUndoneFields) {
      // A single space empties the columns: the partial update skips empty texts.
      step.Inputs = " ";
      step.Files = " ";
    }
  }
  void operator()(const WriteGroupTaskStatus& write) const { updateGroupTask(0, write.status); }
  void operator()(const MoveToStep& move) const { updateGroupTask(move.step, 0); }
  void operator()(const FinishGroupTask&) const { records.Finish(step.GroupTasksId, knownRow); }
  void operator()(const StepStatusEntry& entry) const {
    activityLog.Add(logs::GroupTasksEntry::StepStatusChanged,
                    {{"taskStepId", step.Id}, {"groupTaskId", step.GroupTasksId}, {"status", entry.status}});
  }
  void operator()(const GroupTaskStatusEntry& entry) const {
    activityLog.Add(logs::GroupTasksEntry::GroupTaskStatusChanged,
                    {{"groupTaskId", step.GroupTasksId}, {"status", entry.status}});
  }
  void operator()(const NextStepEntry& entry) const {
    activityLog.Add(logs::GroupTasksEntry::MovedToNextStep,
                    {{"groupTaskId", step.GroupTasksId}, {"step", std::to_string(entry.step)}});
  }
  void operator()(const InterruptionEntry& entry) const {
    switch (entry.why) {
      case Interruption::Canceled:
        activityLog.Add(logs::GroupTasksEntry::StepCanceled,
                        {{"userId", details.canceledBy}, {"taskStepId", step.Id}, {"groupTaskId", step.GroupTasksId}});
        return;
      case Interruption::TimedOut:
        activityLog.Add(
            logs::GroupTasksEntry::StepTimedOut,
            {{"taskStepId", step.Id}, {"groupTaskId", step.GroupTasksId}, {"timeoutSeconds", details.timeoutSeconds}});
        return;
      case Interruption::ServerStopped:
      case Interruption::ServerRestarted:
        // A stop and a restart share this entry; the step's log text is what distinguishes them.
        activityLog.Add(logs::GroupTasksEntry::StepInterrupted,
                        {{"taskStepId", step.Id}, {"groupTaskId", step.GroupTasksId}});
        return;
    }
  }

  // Each when non-zero.
  void updateGroupTask(uint8_t currentStep, uint8_t status) const {
    if (knownRow) {
      records.UpdateKnownRow(*knownRow, currentStep, status);
      return;
    }
    // Without a known row, a fresh record carries just these two fields, and the group task is
    // found by the id held in the step.
    records::GroupTasks update;
    update.CurrentTasksStep = currentStep;
    update.Status = status;
    records.Update(step.GroupTasksId, update);
  }
};

}  // namespace

void StepEffects::Apply(const StepDecision& decision, records::GroupTaskSteps& step, const InterruptionDetails& details,
                        records::GroupTasks* knownRow) const {
  const Applier applier{records_, activityLog_, step, details, knownRow};
  const std::vector<StepEffect>& effects = decision.effects;
  for (size_t i = 0; i < effects.size(); ++i) {
    // A step's write and the group task's that follows it need one round trip, not two.
    const auto* write = std::get_if<WriteStep>(&effects[i]);
    // The size test must come before effects[i + 1] is read. writeStepWith does the write itself
    // when it returns true, hence the extra step over the second effect. A finished step followed
    // by MoveToStep merges; in a pause the first WriteStep is followed by a log entry and goes
    // alone, while the second merges with the group task's status.
    if (write && i + 1 < effects.size() && applier.writeStepWith(*write, effects[i + 1])) {
      ++i;
    } else {
      std::visit(applier, effects[i]);
    }
  }
}

}  // namespace workflows
