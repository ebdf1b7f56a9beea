#include "workflows/stepsnapshot.hpp"

#include "base/globals.hpp"

namespace workflows {

std::optional<std::vector<records::GroupTaskSteps>> StepSnapshot::AllSteps() const {
  auto steps = groupTasks_.AllSteps();
  if (!steps.LogFailure("Failed to get group task steps")) return std::nullopt;
  return WithOutputSoFar(MergeCachedInputsAndLocks(std::move(*steps), stepLocks_.All(), stepInputs_.All()),
                         liveOutputs_.All());
}

std::vector<records::GroupTaskSteps> WithOutputSoFar(std::vector<records::GroupTaskSteps> steps,
                                                     const std::map<std::string, std::string>& outputs) {
  if (outputs.empty()) return steps;
  for (auto& step : steps) {
    if (step.Status != base::GroupTasksStatusRunning) continue;
    if (auto output = outputs.find(step.Id); output != outputs.end()) step.Log = output->second;
  }
  return steps;
}

std::vector<records::GroupTaskSteps> MergeCachedInputsAndLocks(
    std::vector<records::GroupTaskSteps> steps, const std::vector<workflows::LockedGroupTaskSteps>& locks,
    const std::vector<workflows::GroupTaskStepsInput>& inputs) {
  for (auto& step : steps) {
    if (step.Status != base::GroupTasksStatusInputRequired) continue;
    // What is being typed replaces what was stored, even with nothing typed yet.
    step.Inputs = workflows::GetGroupTaskStepsInputsValue(inputs, step.GroupTasksId, step.Step);
    // A lock belongs to the group task, not to one step; the last one in the list wins.
    for (const auto& lock : locks)
      if (lock.GroupTaskId == step.GroupTasksId) step.LockedByUserId = lock.LockedByUserId;
  }
  return steps;
}

}  // namespace workflows
