#include "realtime/firstframehold.hpp"

namespace realtime {

bool FirstFrameHold::Keep(const EncodedFrame& frame) {
  // Every delivery passes here: once released, no lock.
  if (released_.load(std::memory_order_acquire)) return false;
  std::lock_guard lock(mutex_);
  if (released_.load(std::memory_order_relaxed)) return false;
  kept_.push_back(frame);
  return true;
}

void FirstFrameHold::Release(SocketConnection& conn, const EncodedFrame& first) {
  std::lock_guard lock(mutex_);
  if (first) conn.WriteText(first);
  for (const EncodedFrame& frame : kept_) conn.WriteText(frame);
  kept_ = {};
  // Only after the writes above: a sender that finds the hold released writes behind them.
  released_.store(true, std::memory_order_release);
}

}  // namespace realtime
