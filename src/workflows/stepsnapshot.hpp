#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "records/grouptasks.hpp"
#include "store/grouptasksrepository.hpp"
#include "workflows/grouptaskstepsinput.hpp"
#include "workflows/liveoutput.hpp"
#include "workflows/lockedgrouptasksteps.hpp"

namespace workflows {

// The steps as a dashboard that connects now sees them.
class StepSnapshot {
 public:
  StepSnapshot(store::GroupTasksRepository& groupTasks, const StepLocks& stepLocks, const StepInputs& stepInputs,
               const LiveOutputs& liveOutputs)
      : groupTasks_(groupTasks), stepLocks_(stepLocks), stepInputs_(stepInputs), liveOutputs_(liveOutputs) {}

  // Every step row, those waiting for input with the values typed so far and the holder of their
  // group task's lock, those whose script runs with its output so far as their log; absent when
  // the rows cannot be read (logged).
  std::optional<std::vector<records::GroupTaskSteps>> AllSteps() const;

 private:
  store::GroupTasksRepository& groupTasks_;
  const StepLocks& stepLocks_;
  const StepInputs& stepInputs_;
  const LiveOutputs& liveOutputs_;
};

// The merge itself, on copies of the two caches.
std::vector<records::GroupTaskSteps> MergeCachedInputsAndLocks(
    std::vector<records::GroupTaskSteps> steps, const std::vector<workflows::LockedGroupTaskSteps>& locks,
    const std::vector<workflows::GroupTaskStepsInput>& inputs);

// The output so far (by step id) as the log of the steps whose script runs.
std::vector<records::GroupTaskSteps> WithOutputSoFar(std::vector<records::GroupTaskSteps> steps,
                                                     const std::map<std::string, std::string>& outputs);

}  // namespace workflows
