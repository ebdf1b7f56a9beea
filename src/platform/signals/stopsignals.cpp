#include "platform/signals/stopsignals.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

namespace signals {

namespace {

constexpr std::array<int, 2> stopSignals{SIGTERM, SIGINT};
// The handler writes requestByte; wakeByte only ends the watcher's wait when the object goes.
constexpr unsigned char requestByte = 1;
constexpr unsigned char wakeByte = 0;
// How often the watcher looks for the end of the object even without a wake byte.
constexpr int watchPeriodMs = 500;
// How long destruction waits for a handler caught between reading the descriptor and writing.
constexpr int handlerWaitMs = 1000;

// A signal handler can find the pipe nowhere else. Lock-free atomics are async-signal-safe.
static_assert(std::atomic<int>::is_always_lock_free);
std::atomic<int> handlerPipe = -1;
std::atomic<int> handlersWriting = 0;

extern "C" void onStopSignal(int) {
  handlersWriting.fetch_add(1);
  const int savedErrno = errno;
  if (const int pipe = handlerPipe.load(); pipe >= 0) {
    // A full pipe already holds unread requests: one lost byte changes nothing.
    [[maybe_unused]] const ssize_t written = ::write(pipe, &requestByte, 1);
  }
  errno = savedErrno;
  handlersWriting.fetch_sub(1);
}

[[noreturn]] void throwErrno(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

}  // namespace

StopSignals::StopSignals(std::function<void()> onLaterRequest) : onLaterRequest_(std::move(onLaterRequest)) {
  int ends[2];
  // Close-on-exec keeps the pipe out of every child; non-blocking keeps the handler from waiting.
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) throwErrno("Failed to create the stop signal pipe");
  readEnd_ = ends[0];
  writeEnd_ = ends[1];
  try {
    watcher_ = std::thread([this] { watch(); });
    handlerPipe.store(writeEnd_);
    install();
  } catch (...) {
    release();
    throw;
  }
}

StopSignals::~StopSignals() { release(); }

void StopSignals::install() {
  struct sigaction action {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  // The signal lands on any thread: without SA_RESTART a blocking call there (a database read,
  // a wait for a child) would fail with EINTR.
  action.sa_flags = SA_RESTART;
  for (; installed_ < stopSignals.size(); ++installed_) {
    if (::sigaction(stopSignals[installed_], &action, &previous_[installed_]) != 0) {
      throwErrno("Failed to install a stop signal handler");
    }
  }
}

void StopSignals::release() {
  for (size_t i = 0; i < installed_; ++i) ::sigaction(stopSignals[i], &previous_[i], nullptr);
  installed_ = 0;
  handlerPipe.store(-1);
  for (int waited = 0; handlersWriting.load() != 0 && waited < handlerWaitMs; ++waited) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  stopping_.store(true);
  if (watcher_.joinable()) {
    [[maybe_unused]] const ssize_t written = ::write(writeEnd_, &wakeByte, 1);
    watcher_.join();
  }
  ::close(readEnd_);
  ::close(writeEnd_);
}

bool StopSignals::WaitForFirst(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  return firstRequest_.wait_for(lock, limit, [this] { return requested_; });
}

void StopSignals::watch() {
  while (!stopping_.load()) {
    pollfd readable{.fd = readEnd_, .events = POLLIN, .revents = 0};
    // Nothing to read: the period passed, or a signal interrupted the wait.
    if (::poll(&readable, 1, watchPeriodMs) <= 0) continue;
    unsigned char bytes[64];
    ssize_t count;
    while ((count = ::read(readEnd_, bytes, sizeof bytes)) > 0) {
      for (ssize_t i = 0; i < count; ++i) {
        if (bytes[i] == requestByte) request();
      }
    }
  }
}

void StopSignals::request() {
  bool first;
  {
    std::lock_guard lock(mutex_);
    first = !requested_;
    requested_ = true;
  }
  if (first) {
    firstRequest_.notify_all();
  } else {
    onLaterRequest_();
  }
}

}  // namespace signals
