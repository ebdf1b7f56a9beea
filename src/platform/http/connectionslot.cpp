/*
 * Counts connections against a cap without a lock and ties each counted place to a movable slot
 * that gives it back.
 */
#include "platform/http/connectionslot.hpp"

namespace http {

ConnectionSlot ConnectionSlot::Take(const std::shared_ptr<ConnectionCount>& count) {
  size_t open = count->open_.load();
  do {
    // A failed exchange reloads `open`, so the cap is checked again before each try.
    if (open >= count->cap_) return {};
  } while (!count->open_.compare_exchange_weak(open, open + 1));
  ConnectionSlot slot;
  slot.count_ = count;
  return slot;
}

ConnectionSlot& ConnectionSlot::operator=(ConnectionSlot&& other) noexcept {
  if (this != &other) {
    release();
    count_ = std::move(other.count_);
  }
  return *this;
}

void ConnectionSlot::release() {
  if (count_) --count_->open_;
  count_.reset();
}

}  // namespace http
