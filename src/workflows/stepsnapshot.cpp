#include "workflows/stepsnapshot.hpp"

#include "base/globals.hpp"

namespace workflows {

bool StepSnapshot::EachStep(const std::function<void(const records::GroupTaskSteps&)>& onStep) const {
  // Copies of the caches, taken once: no cache lock is held while the rows are read.
  const auto locks = stepLocks_.All();
  const auto inputs = stepInputs_.All();
  const auto outputs = liveOutputs_.All();
  auto read = groupTasks_.EachStep([&](records::GroupTaskSteps& step) {
    MergeCachedInputsAndLocks(step, locks, inputs);
    WithOutputSoFar(step, outputs);
    onStep(step);
  });
  return read.LogFailure("Failed to get group task steps");
}

void WithOutputSoFar(records::GroupTaskSteps& step, const std::map<std::string, std::string>& outputs) {
  if (outputs.empty() || step.Status != base::GroupTasksStatusRunning) return;
  if (auto output = outputs.find(step.Id); output != outputs.end()) step.Log = output->second;
}

void MergeCachedInputsAndLocks(records::GroupTaskSteps& step, const std::vector<workflows::LockedGroupTaskSteps>& locks,
                               const std::vector<workflows::GroupTaskStepsInput>& inputs) {
  if (step.Status != base::GroupTasksStatusInputRequired) return;
  // What is being typed replaces what was stored, even with nothing typed yet.
  step.Inputs = workflows::GetGroupTaskStepsInputsValue(inputs, step.GroupTasksId, step.Step);
  // A lock belongs to the group task, not to one step; the last one in the list wins.
  for (const auto& lock : locks)
    if (lock.GroupTaskId == step.GroupTasksId) step.LockedByUserId = lock.LockedByUserId;
}

}  // namespace workflows
