#include "platform/process/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

extern char** environ;

namespace process {

using SteadyClock = std::chrono::steady_clock;
using TimePoint = SteadyClock::time_point;

Stopper::Stopper() : wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

Stopper::~Stopper() {
  if (wakeFd_ >= 0) ::close(wakeFd_);
}

void Stopper::Stop(std::chrono::milliseconds grace) {
  {
    std::lock_guard lock(mutex_);
    TimePoint at = SteadyClock::now() + grace;
    if (!killAt_ || at < *killAt_) killAt_ = at;
  }
  uint64_t one = 1;
  [[maybe_unused]] ssize_t written = ::write(wakeFd_, &one, sizeof one);
}

bool Stopper::Requested() const { return KillAt().has_value(); }

std::optional<TimePoint> Stopper::KillAt() const {
  std::lock_guard lock(mutex_);
  return killAt_;
}

namespace {

std::string errorText(const std::string& what, int code) { return what + ": " + std::strerror(code); }

// Owns the spawn file actions so every exit path releases them.
struct FileActions {
  posix_spawn_file_actions_t actions;
  FileActions() { posix_spawn_file_actions_init(&actions); }
  ~FileActions() { posix_spawn_file_actions_destroy(&actions); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
};

// A process group of the child's own, no blocked signals, and every signal back at its default
// disposition: one the server ignores, or was started with ignored, would stay ignored across exec.
// Naming them all also spares the child asking for each one's disposition before it sets it.
struct SpawnAttributes {
  posix_spawnattr_t attributes;
  SpawnAttributes() {
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t every;
    sigfillset(&every);
    posix_spawnattr_setsigdefault(&attributes, &every);
  }
  ~SpawnAttributes() { posix_spawnattr_destroy(&attributes); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
};

std::vector<char*> pointersTo(const std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (const std::string& text : texts) pointers.push_back(const_cast<char*>(text.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

std::optional<TimePoint> earliest(std::optional<TimePoint> a, std::optional<TimePoint> b) {
  if (!a) return b;
  if (!b) return a;
  return std::min(*a, *b);
}

// How long a process that left the group but kept the output open is waited for after SIGKILL.
constexpr std::chrono::seconds kOutputAfterKill{1};
// The reaping interval when the kernel offers no process descriptor.
constexpr std::chrono::milliseconds kReapPoll{50};

// Waits for a started child: reads its output, passes it on in batches, applies the time limit
// and the stop requests, and reaps it.
class Watch {
 public:
  Watch(const Invocation& invocation, Stopper* stopper, pid_t pid, TimePoint startedAt, int outputFd, Result& result)
      : invocation_(invocation),
        stopper_(stopper),
        pid_(pid),
        outputFd_(outputFd),
        pidFd_(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0))),
        result_(result),
        startedAt_(startedAt),
        lastOutput_(SteadyClock::now()) {
    ::fcntl(outputFd_, F_SETFL, O_NONBLOCK);
  }
  ~Watch() {
    if (outputFd_ >= 0) ::close(outputFd_);
    if (pidFd_ >= 0) ::close(pidFd_);
  }
  Watch(const Watch&) = delete;
  Watch& operator=(const Watch&) = delete;

  // The wait status of the child.
  int Wait() {
    while (!reaped_ || outputFd_ >= 0) {
      const TimePoint now = SteadyClock::now();
      applyLimits(now);
      passOutputOn(now);
      waitForEvents(now);
      readOutput();
      reap();
    }
    // The rest goes at once: the step it belongs to ends now, and its next step waits for that.
    if (invocation_.output) invocation_.output(pending_, true);
    return status_;
  }

 private:
  bool ending() const { return result_.timedOut || result_.stopped; }

  std::optional<TimePoint> killDue() const {
    return earliest(ownKillAt_, stopper_ ? stopper_->KillAt() : std::nullopt);
  }

  void signalGroup(int signal) const { ::kill(-pid_, signal); }

  void applyLimits(TimePoint now) {
    if (!ending() && invocation_.timeLimit && now >= startedAt_ + *invocation_.timeLimit) {
      result_.timedOut = true;
      ownKillAt_ = now + invocation_.grace;
      signalGroup(SIGTERM);
    }
    if (!ending() && stopper_ && stopper_->Requested()) {
      result_.stopped = true;
      signalGroup(SIGTERM);
    }
    if (ending() && !killed_ && now >= *killDue()) {
      killed_ = true;
      signalGroup(SIGKILL);
      stopReadingAt_ = now + kOutputAfterKill;
    }
    if (stopReadingAt_ && now >= *stopReadingAt_ && reaped_ && outputFd_ >= 0) {
      ::close(outputFd_);
      outputFd_ = -1;
    }
  }

  void passOutputOn(TimePoint now) {
    if (!invocation_.output || pending_.empty() || now < lastOutput_ + invocation_.outputInterval) return;
    invocation_.output(pending_, false);
    pending_.clear();
    lastOutput_ = now;
  }

  void waitForEvents(TimePoint now) {
    std::optional<TimePoint> due = stopReadingAt_;
    if (!ending() && invocation_.timeLimit) due = earliest(due, startedAt_ + *invocation_.timeLimit);
    if (ending() && !killed_) due = earliest(due, killDue());
    if (invocation_.output && !pending_.empty()) due = earliest(due, lastOutput_ + invocation_.outputInterval);
    if (!reaped_ && pidFd_ < 0) due = earliest(due, now + kReapPoll);

    pollfd fds[3];
    nfds_t count = 0;
    if (outputFd_ >= 0) fds[count++] = {outputFd_, POLLIN, 0};
    if (!reaped_ && pidFd_ >= 0) fds[count++] = {pidFd_, POLLIN, 0};
    if (stopper_) fds[count++] = {stopper_->WakeDescriptor(), POLLIN, 0};
    int timeout = -1;
    if (due) {
      auto left = std::chrono::ceil<std::chrono::milliseconds>(*due - now).count();
      timeout = static_cast<int>(std::clamp<int64_t>(left, 0, 60'000));
    }
    ::poll(fds, count, timeout);
    if (stopper_) {
      uint64_t requests = 0;
      [[maybe_unused]] ssize_t taken = ::read(stopper_->WakeDescriptor(), &requests, sizeof requests);
    }
  }

  void readOutput() {
    if (outputFd_ < 0) return;
    char buffer[65536];
    for (;;) {
      ssize_t n = ::read(outputFd_, buffer, sizeof buffer);
      if (n > 0) {
        result_.output.append(buffer, static_cast<size_t>(n));
        if (invocation_.output) pending_.append(buffer, static_cast<size_t>(n));
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else if (n < 0 && errno == EAGAIN) {
        return;
      } else {
        ::close(outputFd_);
        outputFd_ = -1;
        return;
      }
    }
  }

  void reap() {
    if (reaped_) return;
    pid_t waited = ::waitpid(pid_, &status_, WNOHANG);
    if (waited == pid_) {
      reaped_ = true;
    } else if (waited < 0 && errno != EINTR) {
      result_.error = errorText("wait " + invocation_.program, errno);
      reaped_ = true;
      status_ = -1;
    }
  }

  const Invocation& invocation_;
  Stopper* stopper_;
  const pid_t pid_;
  int outputFd_;
  int pidFd_;
  Result& result_;
  const TimePoint startedAt_;
  TimePoint lastOutput_;  // from when reading began: the first batch waits an interval too
  std::string pending_;
  std::optional<TimePoint> ownKillAt_;
  std::optional<TimePoint> stopReadingAt_;
  bool killed_ = false;
  bool reaped_ = false;
  int status_ = 0;
};

}  // namespace

Result Run(const Invocation& invocation, Stopper* stopper) {
  Result result;
  if (stopper && stopper->Requested()) {
    result.stopped = true;
    result.error = "stopped before it started";
    return result;
  }
  // Close-on-exec: runs started at the same time on other threads must not inherit this pipe,
  // or its reader would wait for their children too.
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
    result.error = errorText("pipe", errno);
    return result;
  }

  FileActions files;
  posix_spawn_file_actions_addopen(&files.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&files.actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&files.actions, pipeFds[1], STDERR_FILENO);
  // Whatever the server holds (sockets, the database connections, files) stays with the server.
  posix_spawn_file_actions_addclosefrom_np(&files.actions, STDERR_FILENO + 1);
  posix_spawn_file_actions_addchdir_np(&files.actions, invocation.workdir.c_str());
  SpawnAttributes attributes;

  std::vector<std::string> argvTexts{invocation.program};
  argvTexts.insert(argvTexts.end(), invocation.args.begin(), invocation.args.end());
  std::vector<char*> argv = pointersTo(argvTexts);
  std::vector<char*> envp;
  if (invocation.environment) envp = pointersTo(*invocation.environment);

  pid_t pid = 0;
  const TimePoint startedAt = SteadyClock::now();
  int spawnError = ::posix_spawnp(&pid, invocation.program.c_str(), &files.actions, &attributes.attributes, argv.data(),
                                  invocation.environment ? envp.data() : environ);
  ::close(pipeFds[1]);
  if (spawnError != 0) {
    ::close(pipeFds[0]);
    result.error = errorText("exec " + invocation.program, spawnError);
    return result;
  }

  result.started = true;
  if (invocation.started) invocation.started(pid);
  int status = Watch(invocation, stopper, pid, startedAt, pipeFds[0], result).Wait();
  if (!result.error.empty()) return result;
  if (WIFEXITED(status)) {
    result.exitCode = WEXITSTATUS(status);
  } else {
    result.error = "signal: " + std::to_string(WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  }
  return result;
}

}  // namespace process
