#pragma once

#include <functional>
#include <map>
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

  // Hands every step row to onStep as it is read: those waiting for input with the values typed
  // so far and the holder of their group task's lock, those whose script runs with its output so
  // far as their log. False when the rows cannot be read (logged); some may have been handed over.
  bool EachStep(const std::function<void(const records::GroupTaskSteps&)>& onStep) const;

 private:
  store::GroupTasksRepository& groupTasks_;
  const StepLocks& stepLocks_;
  const StepInputs& stepInputs_;
  const LiveOutputs& liveOutputs_;
};

// The merge itself for one step, on copies of the two caches.
void MergeCachedInputsAndLocks(records::GroupTaskSteps& step, const std::vector<workflows::LockedGroupTaskSteps>& locks,
                               const std::vector<workflows::GroupTaskStepsInput>& inputs);

// The output so far (by step id) as the log of a step whose script runs.
void WithOutputSoFar(records::GroupTaskSteps& step, const std::map<std::string, std::string>& outputs);

}  // namespace workflows
