/*
 * Checks that a living WriteStartHold takes over write starts on the thread that created it and
 * runs them when it is destroyed, with Defer telling whether a start was taken.
 */
#include "realtime/writestarthold.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <thread>

namespace {

class CountedStart : public realtime::HeldWriteStart {
 public:
  void StartHeld() override { ++starts; }
  int starts = 0;
};

TEST(WriteStartHold, DefersEachStartOnceUntilReleasedAndOnlyOnItsOwnThread) {
  CountedStart first;
  CountedStart second;
  EXPECT_FALSE(realtime::WriteStartHold::Defer(first));
  {
    realtime::WriteStartHold hold;
    EXPECT_TRUE(realtime::WriteStartHold::Defer(first));
    EXPECT_TRUE(realtime::WriteStartHold::Defer(second));
    EXPECT_TRUE(realtime::WriteStartHold::Defer(first));
    bool deferredElsewhere = true;
    // The flag begins as true, so only a false from the other thread can satisfy the check.
    std::thread([&] { deferredElsewhere = realtime::WriteStartHold::Defer(second); }).join();
    EXPECT_FALSE(deferredElsewhere);
    EXPECT_EQ(first.starts, 0);
  }
  EXPECT_EQ(first.starts, 1);
  EXPECT_EQ(second.starts, 1);
  EXPECT_FALSE(realtime::WriteStartHold::Defer(first));
}

}  // namespace
