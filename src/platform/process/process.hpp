#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Child processes started by program name from PATH, without a shell and without forking the
// server: the arguments reach the child exactly as given. Each child leads a process group of its
// own, so it can be ended together with everything it started.
namespace process {

struct Result {
  bool started = false;   // false: the child never ran (output empty, error says why)
  int exitCode = -1;      // the child's exit code; -1 when a signal ended it or it never started
  std::string output;     // standard output and standard error together, in the order written
  std::string error;      // why the child could not be started or awaited, or the signal that ended it
  bool timedOut = false;  // the time limit passed and the child was ended
  bool stopped = false;   // a Stopper asked the child to end (before or while it ran)
};

// Asks a running child to end, from any thread: SIGTERM to its process group at once, SIGKILL
// once the grace period has passed. A request made before the child starts keeps it from starting.
class Stopper {
 public:
  Stopper();
  ~Stopper();
  Stopper(const Stopper&) = delete;
  Stopper& operator=(const Stopper&) = delete;

  // A later request can only shorten the grace period.
  void Stop(std::chrono::milliseconds grace);
  bool Requested() const;

  // For Run: readable once a request was made.
  int WakeDescriptor() const { return wakeFd_; }
  // For Run: when SIGKILL is due, if a request was made.
  std::optional<std::chrono::steady_clock::time_point> KillAt() const;

 private:
  mutable std::mutex mutex_;
  std::optional<std::chrono::steady_clock::time_point> killAt_;
  int wakeFd_ = -1;
};

struct Invocation {
  std::string program;
  std::vector<std::string> args{};
  std::string workdir;
  // "NAME=value" entries, the child's whole environment; the server's own when absent.
  std::optional<std::vector<std::string>> environment{};
  // Past it the child is ended as by a Stopper with the grace period below.
  std::optional<std::chrono::milliseconds> timeLimit{};
  std::chrono::milliseconds grace = std::chrono::seconds(10);
  // Called with the process group id once the child runs, before its output is read: what the
  // caller does here overlaps the child's start-up (its output waits in the pipe meanwhile, and
  // the time limit already counts).
  std::function<void(int processGroup)> started{};
  // Called with the output as it arrives, at most once per outputInterval (what arrives in between
  // is joined); last is set on the call with the rest, made as soon as the child has ended.
  std::function<void(std::string_view piece, bool last)> output{};
  std::chrono::milliseconds outputInterval = std::chrono::milliseconds(200);
};

// Runs the program with argv = program, args... in workdir, /dev/null as standard input and no
// other descriptor of the server, and waits for it (and for every process holding its output) to
// end, within the time limit. Signal dispositions are the defaults.
Result Run(const Invocation& invocation, Stopper* stopper = nullptr);

}  // namespace process
