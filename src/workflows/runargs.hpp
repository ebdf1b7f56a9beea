#pragma once

#include <cstdint>
#include <string>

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

}  // namespace workflows
