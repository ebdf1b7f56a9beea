#pragma once

#include <optional>
#include <vector>

#include "records/grouptasks.hpp"
#include "store/grouptasksrepository.hpp"
#include "workflows/grouptaskstepsinput.hpp"
#include "workflows/lockedgrouptasksteps.hpp"

namespace workflows {

// The steps as a dashboard that connects now sees them.
class StepSnapshot {
 public:
  StepSnapshot(store::GroupTasksRepository& groupTasks, const StepLocks& stepLocks, const StepInputs& stepInputs)
      : groupTasks_(groupTasks), stepLocks_(stepLocks), stepInputs_(stepInputs) {}

  // Every step row, those waiting for input with the values typed so far and the holder of their
  // group task's lock; absent when the rows cannot be read (logged).
  std::optional<std::vector<records::GroupTaskSteps>> AllSteps() const;

 private:
  store::GroupTasksRepository& groupTasks_;
  const StepLocks& stepLocks_;
  const StepInputs& stepInputs_;
};

// The merge itself, on copies of the two caches.
std::vector<records::GroupTaskSteps> MergeCachedInputsAndLocks(
    std::vector<records::GroupTaskSteps> steps, const std::vector<workflows::LockedGroupTaskSteps>& locks,
    const std::vector<workflows::GroupTaskStepsInput>& inputs);

}  // namespace workflows
