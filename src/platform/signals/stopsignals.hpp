#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>

// The process's own stop signals (SIGTERM, SIGINT) as requests the application waits for.
namespace signals {

// From construction to destruction, SIGTERM and SIGINT no longer end the process: each one is a
// stop request. The handler only writes a byte to a pipe; a watcher thread reads it, so the
// requests reach ordinary code. Handlers rather than a blocked mask, because a child started with
// posix_spawn gets the default dispositions back at exec but would inherit a mask. At most one
// exists at a time. Throws std::system_error when the pipe, the thread or a handler cannot be set up.
class StopSignals {
 public:
  // onLaterRequest runs on the watcher thread for every request after the first.
  explicit StopSignals(std::function<void()> onLaterRequest);
  // The dispositions from before construction are back once it returns.
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // Waits at most limit for the first request; true once it has come.
  bool WaitForFirst(std::chrono::milliseconds limit);

 private:
  void install();
  // Undoes what construction did, as far as it got.
  void release();
  void watch();
  void request();

  const std::function<void()> onLaterRequest_;
  int readEnd_ = -1;
  int writeEnd_ = -1;
  std::array<struct sigaction, 2> previous_{};
  size_t installed_ = 0;
  std::atomic<bool> stopping_ = false;
  std::mutex mutex_;
  std::condition_variable firstRequest_;
  bool requested_ = false;
  std::thread watcher_;
};

}  // namespace signals
