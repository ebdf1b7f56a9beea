#include "workflows/stepeffects.hpp"

#include <variant>

namespace workflows {

namespace {

struct Applier {
  const GroupTaskRecords& records;
  const logs::ActivityLog& activityLog;
  records::GroupTaskSteps& step;
  const InterruptionDetails& details;
  records::GroupTasks* knownRow;

  void operator()(const WriteStep& write) const {
    step.Status = write.status;
    if (write.emptyUndoneFields) {
      // A single space empties the columns: the partial update skips empty texts.
      step.Inputs = " ";
      step.Files = " ";
    }
    records.UpdateStep(step);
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
    records::GroupTasks update;
    update.CurrentTasksStep = currentStep;
    update.Status = status;
    records.Update(step.GroupTasksId, update);
  }
};

}  // namespace

void StepEffects::Apply(const StepDecision& decision, records::GroupTaskSteps& step, const InterruptionDetails& details,
                        records::GroupTasks* knownRow) const {
  for (const StepEffect& effect : decision.effects) {
    std::visit(Applier{records_, activityLog_, step, details, knownRow}, effect);
  }
}

}  // namespace workflows
