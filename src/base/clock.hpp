#pragma once

#include "base/time.hpp"

namespace base {

// Where a decision that depends on the time reads it: session and lock expiry, log file names.
// Tests hand in a clock that they move themselves.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual Time Now() const = 0;
};

class SystemClock final : public Clock {
 public:
  Time Now() const override { return base::Now(); }
};

}  // namespace base
