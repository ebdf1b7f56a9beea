#pragma once

#include <vector>

namespace realtime {

// What a connection's write path starts for many frames at once: the writes of one network
// thread's connections.
class HeldWriteStart {
 public:
  virtual void StartHeld() = 0;

 protected:
  ~HeldWriteStart() = default;
};

// While one lives on a thread, the write starts that the frames this thread queues would post to
// the network threads are held and made together when it is released: a thread that sends many
// messages in a row (the hub with a run of waiting commands) then wakes each network thread once
// for all of them, and each connection sends the frames of the run in one write. Frames are queued
// as before and keep their order; only the start of their writes waits. A frame that another
// thread queues for an idle connection of the same network thread starts the held writes with
// its own. One at a time per thread.
class WriteStartHold {
 public:
  WriteStartHold();
  ~WriteStartHold();  // releases
  WriteStartHold(const WriteStartHold&) = delete;
  WriteStartHold& operator=(const WriteStartHold&) = delete;

  // The write path: true when this thread holds its write starts, and `start` is made (once)
  // when the hold is released.
  static bool Defer(HeldWriteStart& start);

 private:
  std::vector<HeldWriteStart*> held_;
};

}  // namespace realtime
