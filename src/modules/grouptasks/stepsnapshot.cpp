#include "modules/grouptasks/stepsnapshot.hpp"

#include <spdlog/spdlog.h>

#include "modules/database/records.hpp"
#include "modules/utils/globals.hpp"

namespace grouptasks {

std::optional<std::vector<structs::GroupTaskSteps>> GetAllGroupTasksSteps() {
  auto rows = database::DB.Query("SELECT " + database::GroupTaskStepsColumns + " FROM group_task_steps");
  if (!rows.ok()) {
    spdlog::error("Failed to get group task steps, err: {}", rows.error);
    return std::nullopt;
  }
  std::vector<structs::GroupTaskSteps> steps;
  steps.reserve(rows.rows.size());
  for (const auto& row : rows.rows) steps.push_back(database::GroupTaskStepsFromRow(row));
  return MergeCachedInputsAndLocks(std::move(steps), cache::GetLockedGroupTaskSteps(),
                                   cache::GetGroupTaskStepsInputs());
}

std::vector<structs::GroupTaskSteps> MergeCachedInputsAndLocks(std::vector<structs::GroupTaskSteps> steps,
                                                               const std::vector<cache::LockedGroupTaskSteps>& locks,
                                                               const std::vector<cache::GroupTaskStepsInput>& inputs) {
  for (auto& step : steps) {
    if (step.Status != utils::GroupTasksStatusInputRequired) continue;
    // What is being typed replaces what was stored, even with nothing typed yet.
    step.Inputs = cache::GetGroupTaskStepsInputsValue(inputs, step.GroupTasksId, step.Step);
    // A lock belongs to the group task, not to one step; the last one in the list wins.
    for (const auto& lock : locks)
      if (lock.GroupTaskId == step.GroupTasksId) step.LockedByUserId = lock.LockedByUserId;
  }
  return steps;
}

}  // namespace grouptasks
