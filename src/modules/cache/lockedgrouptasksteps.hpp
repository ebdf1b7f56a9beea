#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "modules/utils/time.hpp"

namespace cache {

// A user working on a waiting step's form; advisory only.
struct LockedGroupTaskSteps {
  std::string LockedByUserId;
  std::string GroupTaskId;
  uint8_t Step = 0;
  utils::Time LockedAt = utils::ZeroTime;
  std::string RememberId;
};

// Refreshes the lock of the same group task and user (time and remember id; the step stays),
// else appends the new one.
void AddLockedGroupTaskStep(const LockedGroupTaskSteps& lock);
// Removes the entries whose lock is older than the limit at `now` and returns them, in order.
std::vector<LockedGroupTaskSteps> RemoveExpiredLockedGroupTaskSteps(utils::Time now);
std::vector<LockedGroupTaskSteps> GetLockedGroupTaskSteps();

}  // namespace cache
