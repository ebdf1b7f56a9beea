#include "workflows/stepsnapshot.hpp"

#include <spdlog/spdlog.h>

#include "base/globals.hpp"
#include "store/records.hpp"

namespace workflows {

std::optional<std::vector<records::GroupTaskSteps>> GetAllGroupTasksSteps() {
  auto rows = store::DB.Query("SELECT " + store::GroupTaskStepsColumns + " FROM group_task_steps");
  if (!rows.ok()) {
    spdlog::error("Failed to get group task steps, err: {}", rows.error);
    return std::nullopt;
  }
  std::vector<records::GroupTaskSteps> steps;
  steps.reserve(rows.rows.size());
  for (const auto& row : rows.rows) steps.push_back(store::GroupTaskStepsFromRow(row));
  return MergeCachedInputsAndLocks(std::move(steps), workflows::GetLockedGroupTaskSteps(),
                                   workflows::GetGroupTaskStepsInputs());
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
