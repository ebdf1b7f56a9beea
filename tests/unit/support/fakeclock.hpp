#pragma once

#include "base/clock.hpp"

// A clock that stands still until the test moves it.
class FakeClock final : public base::Clock {
 public:
  explicit FakeClock(base::Time now = base::Now()) : now_(now) {}
  base::Time Now() const override { return now_; }
  void Advance(std::chrono::microseconds by) { now_ += by; }
  void Set(base::Time now) { now_ = now; }

 private:
  base::Time now_;
};
