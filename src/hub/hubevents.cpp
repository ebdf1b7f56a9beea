#include "hub/hubevents.hpp"

namespace hub {

void HubQueue::Push(HubEvent event) {
  {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
  }
  pushed_.notify_one();
}

HubEvent HubQueue::Pop() {
  std::unique_lock lock(mutex_);
  pushed_.wait(lock, [this] { return !events_.empty(); });
  HubEvent event = std::move(events_.front());
  events_.pop_front();
  return event;
}

}  // namespace hub
