#include "workflows/stepslots.hpp"

namespace workflows {

bool StepSlots::Acquire() {
  std::unique_lock lock(mutex_);
  const uint64_t ticket = nextTicket_++;
  changed_.wait(lock, [&] { return closed_ || (ticket == serving_ && free_ > 0); });
  if (closed_) return false;
  ++serving_;
  --free_;
  changed_.notify_all();  // the next ticket may find a slot too
  return true;
}

void StepSlots::Release() {
  {
    std::lock_guard lock(mutex_);
    ++free_;
  }
  changed_.notify_all();
}

void StepSlots::Close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  changed_.notify_all();
}

void StepSlots::Open() {
  std::lock_guard lock(mutex_);
  closed_ = false;
  // Tickets of the waits that Close ended are never served.
  serving_ = nextTicket_;
}

}  // namespace workflows
