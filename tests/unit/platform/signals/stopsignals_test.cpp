/*
 * Raises real signals in the test process and checks how signals::StopSignals turns them into stop
 * requests. The first signal ends WaitForFirst and later ones go to the callback, while the
 * handlers last only as long as the object. Signal dispositions are shared by the whole process,
 * so each test must leave them as the next one expects.
 */
#include "platform/signals/stopsignals.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <thread>

namespace {

using namespace std::chrono_literals;

// The watcher thread reports requests after the first asynchronously.
bool eventually(const std::function<bool()>& condition) {
  for (auto deadline = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < deadline;) {
    if (condition()) return true;
    std::this_thread::sleep_for(1ms);
  }
  return condition();
}

void (*disposition(int signal))(int) {
  struct sigaction current {};
  // A null new action changes nothing and only reads the current one.
  sigaction(signal, nullptr, &current);
  return current.sa_handler;
}

class StopSignalsTest : public testing::TestWithParam<int> {};

TEST_P(StopSignalsTest, TheFirstSignalIsWaitedForAndLaterOnesAreReported) {
  // Atomic because the callback runs on another thread, and declared first so that it outlives the
  // object that calls it.
  std::atomic<int> later = 0;
  signals::StopSignals stopSignals([&later] { ++later; });
  EXPECT_FALSE(stopSignals.WaitForFirst(20ms));

  ASSERT_EQ(std::raise(GetParam()), 0);  // the process goes on
  EXPECT_TRUE(stopSignals.WaitForFirst(5s));
  EXPECT_TRUE(stopSignals.WaitForFirst(0ms));  // it stays requested
  EXPECT_EQ(later, 0);

  ASSERT_EQ(std::raise(SIGTERM), 0);
  ASSERT_EQ(std::raise(SIGINT), 0);
  EXPECT_TRUE(eventually([&later] { return later == 2; }));
}

INSTANTIATE_TEST_SUITE_P(TermAndInt, StopSignalsTest, testing::Values(SIGTERM, SIGINT));

bool blocked(int signal) {
  sigset_t mask;
  pthread_sigmask(SIG_BLOCK, nullptr, &mask);
  return sigismember(&mask, signal) == 1;
}

// Handlers, not a mask: a child inherits a mask across exec but gets default dispositions back.
TEST(StopSignals, HandlersComeAndGoWithTheObjectWhileMaskAndSigpipeStayAsTheyWere) {
  // Starting from an ignored SIGINT tells putting back the earlier disposition apart from merely
  // resetting to the default.
  std::signal(SIGINT, SIG_IGN);
  const auto sigpipe = disposition(SIGPIPE);
  {
    signals::StopSignals stopSignals([] {});
    EXPECT_NE(disposition(SIGTERM), SIG_DFL);
    EXPECT_NE(disposition(SIGINT), SIG_IGN);
    EXPECT_EQ(disposition(SIGPIPE), sigpipe);
    EXPECT_FALSE(blocked(SIGTERM));
    EXPECT_FALSE(blocked(SIGINT));
  }
  EXPECT_EQ(disposition(SIGTERM), SIG_DFL);
  EXPECT_EQ(disposition(SIGINT), SIG_IGN);
  std::signal(SIGINT, SIG_DFL);
}

TEST(StopSignals, ASignalAfterARequestOfAnEarlierObjectIsNew) {
  {
    signals::StopSignals first([] {});
    ASSERT_EQ(std::raise(SIGTERM), 0);
    EXPECT_TRUE(first.WaitForFirst(5s));
  }
  signals::StopSignals second([] {});
  // The request seen by the first object must not carry over; if it did, this wait would return
  // true.
  EXPECT_FALSE(second.WaitForFirst(20ms));
}

}  // namespace
