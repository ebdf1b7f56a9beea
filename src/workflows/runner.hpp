#pragma once

#include <cstdint>
#include <string>

#include "records/grouptasks.hpp"

namespace workflows {

inline constexpr uint8_t RunGroupTaskStartTypeNormal = 0;    // a new step record
inline constexpr uint8_t RunGroupTaskStartTypeTryAgain = 1;  // the record TaskStepId is reused
inline constexpr uint8_t RunGroupTaskStartTypeUndo = 2;      // reused, and the script gets "--undo"

// The arguments of one step run.
struct RunGroupTaskArgs {
  std::string CreatorUserId;
  uint8_t StartType = RunGroupTaskStartTypeNormal;
  std::string GroupTaskId;
  std::string Category;
  std::string GroupId;
  uint8_t Step = 0;
  std::string TaskStepId;
  std::string GlobalInputs;  // JSON text or empty
  std::string TaskInputs;    // JSON text or empty
};

// Creates the group task (id, creator, step 1, running, start time), announces it (command 3,
// RememberId included), starts its first step on a thread of its own and writes entry 0.
// Returns at once.
void StartGroupTask(const std::string& userId, records::GroupTasks groupTask);

// Runs one step and, while nothing stops it, the following ones, on the calling thread. Callers
// from outside start it on a new thread (StartRunGroupTask).
void RunGroupTask(RunGroupTaskArgs args);

// RunGroupTask on a new detached thread: one thread per run, waiting on its python3 children.
void StartRunGroupTask(RunGroupTaskArgs args);

}  // namespace workflows
