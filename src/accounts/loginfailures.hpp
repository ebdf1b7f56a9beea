#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/clock.hpp"

namespace accounts {

struct LoginFailureLimits {
  unsigned failuresAllowed = 0;     // failed attempts within `window` that lock the pair out; 0: never
  std::chrono::minutes window{15};  // how far back failures count, and how long a lock-out lasts
  size_t pairsTracked = 10000;      // username and address pairs remembered at once
};

// Failed logins per username and source address, so that guessing one user's password from one
// address stops after a few tries while the user can still log in from anywhere else. Usernames
// are compared without regard to ASCII letter case, as the database compares them. Safe for any
// number of threads.
class LoginFailures {
 public:
  LoginFailures(const base::Clock& clock, LoginFailureLimits limits) : clock_(clock), limits_(limits) {}

  // How much longer this username is locked out for this address; nothing when it may try.
  std::optional<std::chrono::seconds> LockedFor(std::string_view username, std::string_view address) const;

  // Counts one failed attempt; the one that reaches the limit locks the pair out for the window
  // and logs a warning with the username and the address.
  void RecordFailure(std::string_view username, std::string_view address);

 private:
  struct Pair {
    std::vector<base::Time> failures;  // within the window, oldest first
    base::Time lockedUntil{};
  };

  // Forgets pairs with neither a lock-out nor a failure in the window.
  void forgetStale(base::Time now);

  const base::Clock& clock_;
  const LoginFailureLimits limits_;
  mutable std::mutex mutex_;
  std::unordered_map<std::string, Pair> pairs_;
};

}  // namespace accounts
