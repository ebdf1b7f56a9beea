#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace routes::user {

// One holder per key at a time, such as one avatar change per user; a caller waits for its key a
// limited time. Keys are kept only while held, so the table does not grow with the keys seen.
class KeyedLocks {
 public:
  // The key, released when this goes.
  class Held {
   public:
    Held(Held&& other) noexcept;
    Held& operator=(Held&&) = delete;
    ~Held();

   private:
    friend class KeyedLocks;
    Held(KeyedLocks& locks, std::string key) : locks_(&locks), key_(std::move(key)) {}

    KeyedLocks* locks_;  // none once moved from
    std::string key_;
  };

  explicit KeyedLocks(std::chrono::milliseconds wait) : wait_(wait) {}

  // The key for the caller, or none when other holders kept it for the whole wait.
  std::optional<Held> Acquire(const std::string& key);

 private:
  void release(const std::string& key);

  const std::chrono::milliseconds wait_;
  std::mutex mutex_;
  std::condition_variable released_;
  std::set<std::string> held_;
};

}  // namespace routes::user
