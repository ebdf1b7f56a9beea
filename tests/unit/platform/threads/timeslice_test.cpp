#include "platform/threads/timeslice.hpp"

#include "platform/threads/schedattributes.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <thread>

namespace {

threads::SchedAttributes current() {
  threads::SchedAttributes attributes;
  EXPECT_EQ(syscall(SYS_sched_getattr, 0, &attributes, sizeof attributes, 0), 0);
  return attributes;
}

// Each case on a thread of its own: the turn length belongs to the thread that asked.
template <typename Check>
void onNewThread(Check check) {
  std::thread(check).join();
}

TEST(TimeSlice, ShortTurnsKeepTheNiceValueAndTheHashScopeLendsTheDefaultBack) {
  onNewThread([] {
    // A lower priority the thread already had survives every change of its turns.
    ASSERT_EQ(setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 3), 0);
    const std::uint64_t defaultTurn = current().runtime;
    threads::AskForShortTurns();
    threads::SchedAttributes asked = current();
    if (asked.runtime == defaultTurn) GTEST_SKIP() << "this kernel has no per-thread turn length";
    EXPECT_EQ(asked.runtime, 200'000u);
    EXPECT_EQ(asked.nice, 3);
    {
      threads::DefaultTurnsScope hash;
      EXPECT_EQ(current().runtime, defaultTurn);
      EXPECT_EQ(current().nice, 3);
    }
    EXPECT_EQ(current().runtime, 200'000u);
  });
}

TEST(TimeSlice, TheHashScopeLeavesAThreadOfDefaultTurnsAsItWas) {
  onNewThread([] {
    const std::uint64_t defaultTurn = current().runtime;
    { threads::DefaultTurnsScope hash; }
    EXPECT_EQ(current().runtime, defaultTurn);
  });
}

}  // namespace
