#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "records/grouptasks.hpp"
#include "store/grouptasksrepository.hpp"
#include "workflows/runner.hpp"

namespace workflows {

// The step a dashboard command names, with the ids as its body gives them.
struct StepRequest {
  std::string groupTaskId;
  std::string category;
  std::string groupId;
  uint8_t step = 0;
  std::string taskStepId;
};

// A step its group task waits at, with the claim on the group task's one run.
struct WaitingStep {
  records::GroupTasks groupTask;
  records::GroupTaskSteps step;
  RunClaim claim;
};

// Decides whether a command may act on the step it names: only when the group task has no run,
// is neither running nor finished, its category and group are the ones named, it is at the named
// step, and the named step record is that step of it. Anything else is ignored with a console line,
// so that a double click or a stale dashboard changes nothing.
class WaitingSteps {
 public:
  WaitingSteps(store::GroupTasksRepository& groupTasks, Runner& runner) : groupTasks_(groupTasks), runner_(runner) {}

  std::optional<WaitingStep> Claim(const StepRequest& request) const;

 private:
  store::GroupTasksRepository& groupTasks_;
  Runner& runner_;
};

}  // namespace workflows
