/*
 * Lets one holder at a time work under a key, while different keys do not block each other.
 */
#include "routes/user/keyedlocks.hpp"

#include <utility>

namespace routes::user {

// The emptied source releases nothing when destroyed, so the key is freed once.
KeyedLocks::Held::Held(Held&& other) noexcept
    : locks_(std::exchange(other.locks_, nullptr)), key_(std::move(other.key_)) {}

KeyedLocks::Held::~Held() {
  if (locks_) locks_->release(key_);
}

std::optional<KeyedLocks::Held> KeyedLocks::Acquire(const std::string& key) {
  std::unique_lock lock(mutex_);
  // False means the key was still held when wait_ ran out.
  if (!released_.wait_for(lock, wait_, [&] { return !held_.contains(key); })) return std::nullopt;
  held_.insert(key);
  return Held(*this, key);
}

void KeyedLocks::release(const std::string& key) {
  {
    std::lock_guard lock(mutex_);
    held_.erase(key);
  }
  // Waiters for other keys wake too and go back to waiting.
  released_.notify_all();
}

}  // namespace routes::user
