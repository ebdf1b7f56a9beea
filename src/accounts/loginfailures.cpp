/*
 * Counts failed logins per username and address in one map and turns enough of them into a
 * lock-out. RecordFailure adds to the map and sets the end of a lock-out, which LockedFor only
 * reads. Both take the mutex first; forgetStale takes none and relies on RecordFailure holding it.
 */
#include "accounts/loginfailures.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "platform/crypto/hashing.hpp"

namespace accounts {

namespace {

// Usernames are any length a request body allows; their digest keeps every key small.
std::string pairKey(std::string_view username, std::string_view address) {
  std::string folded(username);
  for (char& c : folded)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return crypto::Sha256Hex(folded) + " " + std::string(address);
}

}  // namespace

std::optional<std::chrono::seconds> LoginFailures::LockedFor(std::string_view username,
                                                             std::string_view address) const {
  if (limits_.failuresAllowed == 0) return std::nullopt;
  const base::Time now = clock_.Now();
  std::lock_guard lock(mutex_);
  auto it = pairs_.find(pairKey(username, address));
  if (it == pairs_.end() || it->second.lockedUntil <= now) return std::nullopt;
  // Rounded up, so a lock-out with 200 ms left is reported as 1 second, not 0.
  return std::chrono::ceil<std::chrono::seconds>(it->second.lockedUntil - now);
}

void LoginFailures::RecordFailure(std::string_view username, std::string_view address) {
  if (limits_.failuresAllowed == 0) return;
  const base::Time now = clock_.Now();
  std::lock_guard lock(mutex_);
  std::string key = pairKey(username, address);
  // Only a new pair can be turned away: when the map is full, pairs already in it go on counting.
  if (!pairs_.contains(key) && pairs_.size() >= limits_.pairsTracked) {
    forgetStale(now);
    if (pairs_.size() >= limits_.pairsTracked) {
      spdlog::warn("Too many failed logins to track; not counting one for username {} from {}", username, address);
      return;
    }
  }
  Pair& pair = pairs_[std::move(key)];
  std::erase_if(pair.failures, [&](base::Time failure) { return failure <= now - limits_.window; });
  pair.failures.push_back(now);
  if (pair.failures.size() < limits_.failuresAllowed) return;
  // Emptied so that failures recorded during the lock-out must reach the full limit again before
  // they extend it.
  pair.failures.clear();
  pair.lockedUntil = now + limits_.window;
  spdlog::warn("Login locked for {} minutes after {} failed attempts, username: {}, address: {}",
               limits_.window.count(), limits_.failuresAllowed, username, address);
}

void LoginFailures::forgetStale(base::Time now) {
  std::erase_if(pairs_, [&](const auto& entry) {
    const Pair& pair = entry.second;
    // Failures are appended as they happen, so the last one is the newest and decides for all.
    return pair.lockedUntil <= now && (pair.failures.empty() || pair.failures.back() <= now - limits_.window);
  });
}

}  // namespace accounts
