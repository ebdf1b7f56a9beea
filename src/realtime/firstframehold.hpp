#pragma once

#include <atomic>
#include <mutex>
#include <vector>

#include "realtime/socket.hpp"

namespace realtime {

// Keeps the frames other threads send to a dashboard while its initial state is being built, so
// that the state goes out first and nothing sent meanwhile is lost: a change either is in the
// state or comes in a frame after it. Once released, frames pass straight through.
class FirstFrameHold {
 public:
  // True when the frame was kept for later; false once the hold is released.
  bool Keep(const EncodedFrame& frame);
  // Writes first (unless null), then the frames kept, in the order they came. Later calls only
  // write their first frame after them.
  void Release(SocketConnection& conn, const EncodedFrame& first);

 private:
  std::atomic<bool> released_ = false;
  std::mutex mutex_;
  std::vector<EncodedFrame> kept_;
};

}  // namespace realtime
