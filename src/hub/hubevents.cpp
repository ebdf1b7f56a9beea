/*
 * Events enter at the back under a mutex and leave at the front, and a condition variable wakes a
 * waiting Pop. Closing is final: it empties the queue and makes Push discard what comes later.
 * From then on both pops return nothing.
 */
#include "hub/hubevents.hpp"

namespace hub {

void HubQueue::Push(HubEvent event) {
  {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    events_.push_back(std::move(event));
  }
  changed_.notify_one();
}

size_t HubQueue::Size() const {
  std::lock_guard lock(mutex_);
  return events_.size();
}

std::optional<HubEvent> HubQueue::Pop() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return closed_ || !events_.empty(); });
  if (closed_) return std::nullopt;
  return popFront();
}

std::optional<HubEvent> HubQueue::TryPop() {
  std::lock_guard lock(mutex_);
  if (closed_ || events_.empty()) return std::nullopt;
  return popFront();
}

HubEvent HubQueue::popFront() {
  HubEvent event = std::move(events_.front());
  events_.pop_front();
  return event;
}

void HubQueue::PopFollowing(HubEventKind kind, size_t most, std::vector<HubEvent>& taken) {
  std::lock_guard lock(mutex_);
  // What `taken` already holds counts towards `most`: with 1 event in it and a `most` of 4, at
  // most 3 are moved.
  while (taken.size() < most && !events_.empty() && events_.front().kind == kind) {
    taken.push_back(std::move(events_.front()));
    events_.pop_front();
  }
}

void HubQueue::Close() {
  std::deque<HubEvent> dropped;  // released outside the lock: they hold connections
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    dropped.swap(events_);
  }
  changed_.notify_all();
}

}  // namespace hub
