#pragma once

#include <cstdint>
#include <shared_mutex>
#include <string>
#include <vector>

#include "base/time.hpp"

namespace workflows {

// A user working on a waiting step's form; advisory only.
struct LockedGroupTaskSteps {
  std::string LockedByUserId;
  std::string GroupTaskId;
  uint8_t Step = 0;
  base::Time LockedAt = base::ZeroTime;
  std::string RememberId;
};

// The step locks held now.
class StepLocks {
 public:
  // Refreshes the lock of the same group task and user (time and remember id; the step stays),
  // else appends the new one.
  void Add(const LockedGroupTaskSteps& lock);
  // Removes the entries whose lock is older than the limit at `now` and returns them, in order.
  std::vector<LockedGroupTaskSteps> RemoveExpired(base::Time now);
  std::vector<LockedGroupTaskSteps> All() const;

 private:
  mutable std::shared_mutex mutex_;
  std::vector<LockedGroupTaskSteps> locks_;
};

}  // namespace workflows
