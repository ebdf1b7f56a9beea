#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/globals.hpp"
#include "logs/activitylog.hpp"
#include "store/grouptasksrepository.hpp"
#include "workflows/categorygroup.hpp"
#include "workflows/grouptaskrecords.hpp"
#include "workflows/runargs.hpp"
#include "workflows/runner.hpp"
#include "workflows/waitingsteps.hpp"

namespace workflows {

// What a user decides for a paused (or undone) step.
inline constexpr uint8_t UserActionTaskStepResume = 0;  // accept the step, run the next one
inline constexpr uint8_t UserActionTaskStepUndo = 1;    // run the step's script again with "--undo"
inline constexpr uint8_t UserActionTaskStepRepeat = 2;  // run the same step again
inline constexpr uint8_t UserActionTaskStepCancel = 3;  // end the step's running script

// How one action changes the step and which run follows it.
struct UserActionPlan {
  uint8_t stepStatus;             // the acted-on step's status afterwards
  int nextStepOffset;             // the next run's step: the acted-on step plus this
  uint8_t startType;              // of the next run
  bool storedInputsAsTaskInputs;  // the next run gets the step's stored Inputs
  std::string_view logAction;     // "action" of group-tasks entry 8
};

inline constexpr std::array<UserActionPlan, 3> UserActionPlans = {{
    {base::GroupTasksStatusFinished, 1, RunGroupTaskStartTypeNormal, false, "resume"},
    {base::GroupTasksStatusRunning, 0, RunGroupTaskStartTypeUndo, true, "undo"},
    {base::GroupTasksStatusRunning, 0, RunGroupTaskStartTypeTryAgain, false, "repeat"},
}};

// The plan of an action that runs a step; none for cancel and for a value that names no action.
constexpr std::optional<UserActionPlan> PlanOfUserAction(uint8_t action) {
  if (action >= UserActionPlans.size()) return std::nullopt;
  return UserActionPlans[action];
}

// The fields of hub command 18, already checked by the hub.
struct UserActionTaskStep {
  uint8_t Action = UserActionTaskStepResume;
  std::string GroupTaskId;
  std::string Category;
  std::string GroupId;
  uint8_t Step = 0;
  std::string TaskStepId;
};

// A user's decision on a paused (or undone) step, or the cancel of a running one, command 18.
class UserActions {
 public:
  UserActions(const WaitingSteps& waitingSteps, const CategoryGroups& categoryGroups, const GroupTaskRecords& records,
              Runner& runner, const logs::ActivityLog& activityLog)
      : waitingSteps_(waitingSteps),
        categoryGroups_(categoryGroups),
        records_(records),
        runner_(runner),
        activityLog_(activityLog) {}

  // For a step its group task waits at: applies the action to the step record (command 5), moves
  // the group task to the next step (command 6) or finishes it when its group has no such step,
  // logs entry 8 and starts the next run on a thread of its own. Cancel ends the step's running
  // script (the run records it). Anything else changes nothing.
  void Handle(const std::string& userId, const UserActionTaskStep& body) const;

 private:
  void cancel(const std::string& userId, const UserActionTaskStep& body) const;
  void logUserAction(const std::string& userId, std::string_view action, const UserActionTaskStep& body) const;

  const WaitingSteps& waitingSteps_;
  const CategoryGroups& categoryGroups_;
  const GroupTaskRecords& records_;
  Runner& runner_;
  const logs::ActivityLog& activityLog_;
};

}  // namespace workflows
