#pragma once

#include <optional>
#include <vector>

#include "modules/cache/grouptaskstepsinput.hpp"
#include "modules/cache/lockedgrouptasksteps.hpp"
#include "modules/structs/grouptasks.hpp"

namespace grouptasks {

// Every step row, those waiting for input with the values typed so far and the holder of their
// group task's lock; absent when the rows cannot be read (logged).
std::optional<std::vector<structs::GroupTaskSteps>> GetAllGroupTasksSteps();

// The merge itself, on copies of the two caches.
std::vector<structs::GroupTaskSteps> MergeCachedInputsAndLocks(std::vector<structs::GroupTaskSteps> steps,
                                                               const std::vector<cache::LockedGroupTaskSteps>& locks,
                                                               const std::vector<cache::GroupTaskStepsInput>& inputs);

}  // namespace grouptasks
