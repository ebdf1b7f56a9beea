#include "workflows/lockedgrouptasksteps.hpp"

#include <algorithm>
#include <chrono>
#include <mutex>

#include "base/globals.hpp"

namespace workflows {

void StepLocks::Add(const LockedGroupTaskSteps& lock) {
  std::unique_lock guard(mutex_);
  auto entry = std::ranges::find_if(locks_, [&](const auto& held) {
    return held.GroupTaskId == lock.GroupTaskId && held.LockedByUserId == lock.LockedByUserId;
  });
  if (entry == locks_.end()) {
    locks_.push_back(lock);
    return;
  }
  // The lock follows the user through the group task: a change on another step keeps its step.
  entry->LockedAt = lock.LockedAt;
  entry->RememberId = lock.RememberId;
}

std::vector<LockedGroupTaskSteps> StepLocks::RemoveExpired(base::Time now) {
  std::vector<LockedGroupTaskSteps> expired;
  std::vector<LockedGroupTaskSteps> held;
  std::unique_lock guard(mutex_);
  // Finding and removing under one lock: a refresh between the two cannot be lost, and each
  // expiry is reported once however many fall into the same call.
  for (auto& lock : locks_) {
    bool isExpired = now - lock.LockedAt > std::chrono::seconds{base::GroupTaskLockedTime};
    (isExpired ? expired : held).push_back(std::move(lock));
  }
  locks_ = std::move(held);
  return expired;
}

std::vector<LockedGroupTaskSteps> StepLocks::All() const {
  std::shared_lock guard(mutex_);
  return locks_;
}

}  // namespace workflows
