#include "workflows/lockedgrouptasksteps.hpp"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <shared_mutex>

#include "base/globals.hpp"

namespace workflows {

namespace {
std::shared_mutex lgtMu;
std::vector<LockedGroupTaskSteps> lockedGroupTaskSteps;
}  // namespace

void AddLockedGroupTaskStep(const LockedGroupTaskSteps& lock) {
  std::unique_lock guard(lgtMu);
  auto entry = std::find_if(lockedGroupTaskSteps.begin(), lockedGroupTaskSteps.end(), [&](const auto& held) {
    return held.GroupTaskId == lock.GroupTaskId && held.LockedByUserId == lock.LockedByUserId;
  });
  if (entry == lockedGroupTaskSteps.end()) {
    lockedGroupTaskSteps.push_back(lock);
    return;
  }
  // The lock follows the user through the group task: a change on another step keeps its step.
  entry->LockedAt = lock.LockedAt;
  entry->RememberId = lock.RememberId;
}

std::vector<LockedGroupTaskSteps> RemoveExpiredLockedGroupTaskSteps(base::Time now) {
  std::vector<LockedGroupTaskSteps> expired;
  std::vector<LockedGroupTaskSteps> held;
  std::unique_lock guard(lgtMu);
  // Finding and removing under one lock: a refresh between the two cannot be lost, and each
  // expiry is reported once however many fall into the same call.
  for (auto& lock : lockedGroupTaskSteps) {
    bool isExpired = now - lock.LockedAt > std::chrono::seconds{base::GroupTaskLockedTime};
    (isExpired ? expired : held).push_back(std::move(lock));
  }
  lockedGroupTaskSteps = std::move(held);
  return expired;
}

std::vector<LockedGroupTaskSteps> GetLockedGroupTaskSteps() {
  std::shared_lock guard(lgtMu);
  return lockedGroupTaskSteps;
}

}  // namespace workflows
