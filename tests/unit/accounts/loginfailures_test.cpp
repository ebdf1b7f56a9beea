/*
 * Checks how failed logins, counted per username and address, turn into a timed lock. The counter
 * reads a fake clock that the tests move by hand, so whole windows pass without waiting. A test
 * records failures and then asks LockedFor, which gives the time left or nullopt. The last two
 * tests build their own counter because they need other limits than the fixture's.
 */
#include "accounts/loginfailures.hpp"

#include <gtest/gtest.h>

#include "support/fakeclock.hpp"

namespace {

using std::chrono::minutes;
using std::chrono::seconds;

class LoginFailuresTest : public ::testing::Test {
 protected:
  void fail(int times, std::string_view username = "bob", std::string_view address = "127.0.0.1") {
    for (int i = 0; i < times; ++i) failures.RecordFailure(username, address);
  }

  FakeClock clock;
  // Must stay below the clock: members are built in declaration order and this one takes the
  // clock. Limits not named here keep their defaults, among them the 15-minute window the tests
  // count on.
  accounts::LoginFailures failures{clock, {.failuresAllowed = 3}};
};

TEST_F(LoginFailuresTest, TheFailureThatReachesTheLimitLocksOnlyThatPairForTheWindow) {
  fail(2);
  EXPECT_EQ(failures.LockedFor("bob", "127.0.0.1"), std::nullopt);
  fail(1);
  EXPECT_EQ(failures.LockedFor("bob", "127.0.0.1"), minutes{15});
  EXPECT_EQ(failures.LockedFor("BoB", "127.0.0.1"), minutes{15});  // the database ignores letter case too
  EXPECT_EQ(failures.LockedFor("bob", "127.0.0.2"), std::nullopt);
  EXPECT_EQ(failures.LockedFor("alice", "127.0.0.1"), std::nullopt);

  clock.Advance(minutes{15} - seconds{1});
  EXPECT_EQ(failures.LockedFor("bob", "127.0.0.1"), seconds{1});
  clock.Advance(seconds{1});
  EXPECT_EQ(failures.LockedFor("bob", "127.0.0.1"), std::nullopt);
  // After a lock-out the count starts again.
  fail(2);
  EXPECT_EQ(failures.LockedFor("bob", "127.0.0.1"), std::nullopt);
}

TEST_F(LoginFailuresTest, FailuresOlderThanTheWindowNoLongerCount) {
  fail(2);
  // Failures exactly 15 minutes old are already out. The next two count as 2 of 3, and only one
  // more reaches the limit.
  clock.Advance(minutes{15});
  fail(2);
  EXPECT_EQ(failures.LockedFor("bob", "127.0.0.1"), std::nullopt);
  fail(1);
  EXPECT_NE(failures.LockedFor("bob", "127.0.0.1"), std::nullopt);
}

TEST(LoginFailures, ALimitOfZeroNeverLocks) {
  FakeClock clock;
  accounts::LoginFailures failures{clock, {.failuresAllowed = 0}};
  for (int i = 0; i < 100; ++i) failures.RecordFailure("bob", "127.0.0.1");
  EXPECT_EQ(failures.LockedFor("bob", "127.0.0.1"), std::nullopt);
}

TEST(LoginFailures, AFullTableForgetsStalePairsAndKeepsLockedOnes) {
  FakeClock clock;
  accounts::LoginFailures failures{clock, {.failuresAllowed = 2, .pairsTracked = 2}};
  failures.RecordFailure("stale", "a");
  // The steps of 10 and 6 minutes leave "stale" 16 minutes old, past the window, and "locked" with
  // 9 minutes to go.
  clock.Advance(minutes{10});
  failures.RecordFailure("locked", "a");
  failures.RecordFailure("locked", "a");
  clock.Advance(minutes{6});
  // "stale" has no failure in the window any more and makes room; "locked" stays locked.
  failures.RecordFailure("new", "a");
  failures.RecordFailure("new", "a");
  EXPECT_NE(failures.LockedFor("new", "a"), std::nullopt);
  EXPECT_NE(failures.LockedFor("locked", "a"), std::nullopt);
  // With every tracked pair still live, a further pair is not counted.
  failures.RecordFailure("other", "a");
  failures.RecordFailure("other", "a");
  EXPECT_EQ(failures.LockedFor("other", "a"), std::nullopt);
}

}  // namespace
