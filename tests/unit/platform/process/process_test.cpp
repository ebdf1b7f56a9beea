/*
 * Runs real short-lived programs through process::Run and checks what comes back: the joined
 * output, the exit code, the error text and the flags started, stopped and timedOut. Some tests
 * look at what the child receives or inherits, such as arguments, descriptors, environment,
 * process group and signal state. Others follow a run in progress through the callbacks started
 * and output, or end it by a time limit or a Stopper. A Stopper is handed to Run by pointer and
 * may be asked before the run or from within the output callback.
 */
#include "platform/process/process.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

// Every case runs through the shell only because the test scripts are shell one-liners; the
// layer itself never involves one.
process::Result sh(const std::string& script, std::vector<std::string> args = {}, const std::string& workdir = "/") {
  // After -c and the script the shell takes the next word as $0, so the extra "sh" fills that
  // place and args start at $1. Without it "$@" would lose the first argument.
  args.insert(args.begin(), {"-c", script, "sh"});
  return process::Run({.program = "sh", .args = args, .workdir = workdir});
}

TEST(ProcessRun, ArgumentsArriveUnsplitAndUninterpreted) {
  auto result = sh(R"(for a in "$@"; do printf '[%s]' "$a"; done)", {"two words", "it's \"quoted\"", "$HOME;*", ""});
  ASSERT_TRUE(result.started) << result.error;
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.output, "[two words][it's \"quoted\"][$HOME;*][]");
  EXPECT_EQ(result.error, "");
}

TEST(ProcessRun, StdoutAndStderrShareOneStreamInWriteOrder) {
  auto result = sh("echo out1; echo err1 >&2; echo out2; echo err2 >&2");
  EXPECT_EQ(result.output, "out1\nerr1\nout2\nerr2\n");
}

TEST(ProcessRun, ReportsTheExitCodeWithTheOutput) {
  auto result = sh("echo failing; exit 3");
  EXPECT_TRUE(result.started);
  EXPECT_EQ(result.exitCode, 3);
  EXPECT_EQ(result.output, "failing\n");
  EXPECT_EQ(result.error, "");
}

TEST(ProcessRun, ASignalCountsAsMinusOne) {
  // $$ is the shell itself and SIGKILL cannot be trapped, so the run ends by a signal and has no
  // exit code to report; the signal's number appears in error instead.
  auto result = sh("echo before; kill -9 $$");
  EXPECT_TRUE(result.started);
  EXPECT_EQ(result.exitCode, -1);
  EXPECT_EQ(result.output, "before\n");
  EXPECT_EQ(result.error, "signal: 9");
}

TEST(ProcessRun, AMissingProgramIsAnErrorWithoutOutput) {
  auto result = process::Run({.program = "no-such-program-for-this-test", .workdir = "/"});
  EXPECT_FALSE(result.started);
  EXPECT_EQ(result.exitCode, -1);
  EXPECT_EQ(result.output, "");
  EXPECT_NE(result.error.find("No such file or directory"), std::string::npos) << result.error;
}

TEST(ProcessRun, RunsInTheWorkingDirectory) {
  auto folder = std::filesystem::temp_directory_path() / ("process_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "marker.txt") << "here";
  auto result = sh("cat marker.txt", {}, folder.string() + "/");
  EXPECT_EQ(result.output, "here");
  std::filesystem::remove_all(folder);

  auto missing = sh("true", {}, "/no/such/folder/");
  EXPECT_FALSE(missing.started);
  EXPECT_NE(missing.error, "");
}

TEST(ProcessRun, StandardInputIsEmpty) {
  // cat returns at once only if its input is at end of file; with an inherited terminal it would
  // wait.
  auto result = sh("cat; echo done");
  EXPECT_EQ(result.output, "done\n");
}

using namespace std::chrono_literals;

process::Invocation shellInvocation(const std::string& script) {
  return {.program = "sh", .args = {"-c", script}, .workdir = "/"};
}

// Ended members are reaped by init a moment after the run returns.
bool groupGoneSoon(int group) {
  // Signal 0 sends nothing and only asks whether the group still has members, here for about 2
  // seconds at most (100 times 20 ms). If the started callback never set the group, -0 addresses
  // the test's own group, which exists, so the answer is false.
  for (int i = 0; i < 100 && ::kill(-group, 0) == 0; ++i) std::this_thread::sleep_for(20ms);
  return ::kill(-group, 0) != 0;
}

TEST(ProcessRun, TheChildHoldsOnlyItsStandardDescriptors) {
  int inheritable = ::open("/dev/null", O_RDONLY);  // no close-on-exec
  auto result = sh("ls /proc/self/fd");
  ::close(inheritable);
  // ls itself opens one descriptor to list the folder.
  EXPECT_EQ(result.output.substr(0, 6), "0\n1\n2\n") << result.output;
  // Six characters for 0, 1 and 2 plus "3\n" for the descriptor of ls make 8; one more inherited
  // descriptor would make 10.
  EXPECT_LE(result.output.size(), 8u) << result.output;
}

TEST(ProcessRun, TheGivenEnvironmentIsTheWholeEnvironment) {
  process::Invocation invocation = shellInvocation("env");
  invocation.environment = std::vector<std::string>{"ONLY=this"};
  auto result = process::Run(invocation);
  // The shell adds its own PWD; nothing of the server's environment arrives.
  EXPECT_NE(result.output.find("ONLY=this\n"), std::string::npos) << result.output;
  EXPECT_EQ(result.output.find("HOME="), std::string::npos) << result.output;
}

TEST(ProcessRun, TheChildLeadsItsOwnProcessGroup) {
  int group = 0;
  process::Invocation invocation = shellInvocation("ps -o pgid= -p $$");
  invocation.started = [&](int processGroup) { group = processGroup; };
  auto result = process::Run(invocation);
  EXPECT_GT(group, 0);
  EXPECT_EQ(std::stoi(result.output), group);
  EXPECT_NE(group, ::getpgrp());
}

// Sets a signal's disposition for the length of a test.
class Disposition {
 public:
  Disposition(int signal, void (*handler)(int)) : signal_(signal) {
    struct sigaction action {};
    action.sa_handler = handler;
    ::sigaction(signal_, &action, &saved_);
  }
  ~Disposition() { ::sigaction(signal_, &saved_, nullptr); }
  Disposition(const Disposition&) = delete;
  Disposition& operator=(const Disposition&) = delete;

 private:
  int signal_;
  struct sigaction saved_ {};
};

// A signal set of /proc/PID/status ("SigBlk", "SigIgn", "SigCgt"), bit N-1 for signal N.
uint64_t signalSet(const std::string& status, const std::string& name) {
  size_t at = status.find(name + ":\t");
  // A missing name yields all bits set, so that a comparison with 0 fails instead of passing on
  // absent data.
  if (at == std::string::npos) return ~uint64_t{0};
  // Skips the colon and the tab, then reads 16 hex digits; SIGTERM alone, number 15, would read as
  // 0x4000.
  return std::stoull(status.substr(at + name.size() + 2, 16), nullptr, 16);
}

void handleNothing(int) {}

TEST(ProcessRun, TheChildStartsWithNoSignalBlockedIgnoredOrHandled) {
  // Across exec a handled signal falls back to its default, but an ignored one stays ignored and
  // the mask is kept, so those two have to be cleared for the child explicitly.
  Disposition handled(SIGTERM, handleNothing);
  Disposition pipe(SIGPIPE, SIG_IGN);
  Disposition hangUp(SIGHUP, SIG_IGN);
  Disposition windowChange(SIGWINCH, SIG_IGN);
  Disposition realTime(SIGRTMIN + 1, SIG_IGN);
  sigset_t every;
  sigset_t mask;
  sigfillset(&every);
  pthread_sigmask(SIG_BLOCK, &every, &mask);
  auto result = process::Run({.program = "cat", .args = {"/proc/self/status"}, .workdir = "/"});
  pthread_sigmask(SIG_SETMASK, &mask, nullptr);

  EXPECT_EQ(signalSet(result.output, "SigBlk"), 0u) << result.output;
  EXPECT_EQ(signalSet(result.output, "SigCgt"), 0u) << result.output;
  const uint64_t ignored = signalSet(result.output, "SigIgn");
  // Between the standard signals and SIGRTMIN lie the C library's own, which its spawn sets itself.
  for (int signal = 1; signal <= 64; ++signal) {
    if (signal >= 32 && signal < SIGRTMIN) continue;
    EXPECT_EQ((ignored >> (signal - 1)) & 1, 0u) << "signal " << signal;
  }
}

TEST(ProcessRun, OutputArrivesInBatchesAsItIsWritten) {
  std::vector<std::string> batches;
  int lastCalls = 0;
  process::Invocation invocation = shellInvocation("for i in 1 2 3; do echo $i; sleep 0.3; done");
  invocation.outputInterval = 100ms;
  invocation.output = [&](std::string_view piece, bool last) {
    // The call with last set may carry no new text, so empty pieces are not counted as batches.
    if (!piece.empty()) batches.emplace_back(piece);
    lastCalls += last;
  };
  auto result = process::Run(invocation);
  EXPECT_EQ(batches, (std::vector<std::string>{"1\n", "2\n", "3\n"}));
  EXPECT_EQ(lastCalls, 1);
  EXPECT_EQ(result.output, "1\n2\n3\n");
}

TEST(ProcessRun, OutputBetweenIntervalsIsJoinedAndTheRestGoesAtTheEnd) {
  std::vector<std::string> batches;
  process::Invocation invocation = shellInvocation("echo a; echo b; sleep 0.3; echo c");
  invocation.outputInterval = 5s;
  invocation.output = [&](std::string_view piece, bool) { batches.emplace_back(piece); };
  auto begin = std::chrono::steady_clock::now();
  process::Run(invocation);
  // The first batch goes at once; the rest waits for the interval or the end, and the end does
  // not wait for the interval.
  EXPECT_LT(std::chrono::steady_clock::now() - begin, 3s);
  // Whether b is already in the first batch depends on timing, so only the joined text and the
  // limit of two batches are fixed.
  ASSERT_FALSE(batches.empty());
  std::string joined;
  for (const auto& batch : batches) joined += batch;
  EXPECT_EQ(joined, "a\nb\nc\n");
  EXPECT_LE(batches.size(), 2u);
}

// The background sleep shows that the whole group ends, not only the child.
TEST(ProcessRun, TheTimeLimitEndsTheWholeGroup) {
  int group = 0;
  // wait keeps the shell alive behind its background sleep, so without the limit the run would
  // last 30 seconds.
  process::Invocation invocation = shellInvocation("sleep 30 & echo started; wait");
  invocation.timeLimit = 300ms;
  invocation.started = [&](int processGroup) { group = processGroup; };
  auto begin = std::chrono::steady_clock::now();
  auto result = process::Run(invocation);
  EXPECT_LT(std::chrono::steady_clock::now() - begin, 5s);
  EXPECT_TRUE(result.timedOut);
  EXPECT_FALSE(result.stopped);
  EXPECT_EQ(result.output, "started\n");
  EXPECT_EQ(result.exitCode, -1);
  EXPECT_TRUE(groupGoneSoon(group));
}

TEST(ProcessRun, AChildIgnoringSigtermIsKilledAfterTheGrace) {
  process::Stopper stopper;
  process::Invocation invocation = shellInvocation("trap '' TERM; echo ready; while :; do sleep 0.05; done");
  // The script prints ready after its trap is set, so a stop asked for on the first output cannot
  // arrive before SIGTERM is ignored.
  invocation.output = [&](std::string_view, bool) { stopper.Stop(400ms); };
  auto begin = std::chrono::steady_clock::now();
  auto result = process::Run(invocation, &stopper);
  auto took = std::chrono::steady_clock::now() - begin;
  EXPECT_TRUE(result.stopped);
  // SIGTERM has no effect on this child, so the run lasts at least the full grace and SIGKILL ends
  // it.
  EXPECT_GE(took, 400ms);
  EXPECT_LT(took, 5s);
  EXPECT_EQ(result.error, "signal: 9");
}

TEST(ProcessRun, ALaterStopRequestShortensTheGrace) {
  process::Stopper stopper;
  process::Invocation invocation = shellInvocation("trap '' TERM; echo ready; while :; do sleep 0.05; done");
  invocation.output = [&](std::string_view, bool) {
    // Under this request alone the child, which ignores SIGTERM, would live for 60 seconds;
    // finishing within 5 shows that the second request moved the deadline forward.
    stopper.Stop(60s);
    stopper.Stop(0ms);
  };
  auto begin = std::chrono::steady_clock::now();
  auto result = process::Run(invocation, &stopper);
  EXPECT_LT(std::chrono::steady_clock::now() - begin, 5s);
  EXPECT_TRUE(result.stopped);
}

TEST(ProcessRun, AStopBeforeTheStartKeepsTheChildFromRunning) {
  process::Stopper stopper;
  // The request stays in the Stopper until Run looks at it, so the result is stopped without ever
  // being started.
  stopper.Stop(0ms);
  auto result = process::Run(shellInvocation("echo ran"), &stopper);
  EXPECT_FALSE(result.started);
  EXPECT_TRUE(result.stopped);
  EXPECT_EQ(result.output, "");
}

}  // namespace
