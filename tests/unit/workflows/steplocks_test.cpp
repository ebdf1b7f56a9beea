/*
 * Drives the ticker that drops step locks after more than three seconds without a refresh and
 * announces each dropped lock to the connected dashboards. The first tests set a fake clock and
 * call Tick themselves, so the limits are hit exactly. The last one lets the timer of a running
 * server do the ticking. The frames collected by the fake connections show what was announced.
 */
#include "workflows/steplocks.hpp"

#include <gtest/gtest.h>

#include "support/fakeclock.hpp"
#include "support/fakesocketconnection.hpp"

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Read once, so lock times and the fake clock share one starting point.
const base::Time t0 = base::Now();

workflows::LockedGroupTaskSteps lock(std::string user, std::string groupTask, uint8_t step, base::Time at,
                                     std::string rememberId) {
  return {std::move(user), std::move(groupTask), step, at, std::move(rememberId)};
}

// Frames are compared as text, so the order of the keys matters too.
std::string unlocked(const std::string& groupTask, int step, const std::string& rememberId) {
  return R"({"Cmd":17,"Body":{"GroupTaskId":")" + groupTask + R"(","Step":)" + std::to_string(step) +
         R"(,"RememberId":")" + rememberId + R"("}})";
}

// Two dashboards of a registry of its own; the ticks are driven by hand on a clock that stands still.
class UnlockTicker : public ::testing::Test {
 protected:
  void SetUp() override {
    // The order fixes the indexes: dashboards[0] belongs to user A, dashboards[1] to user B.
    for (const char* user : {"A", "B"}) {
      dashboards.push_back(std::make_shared<sockettest::FakeConnection>());
      registry.Add(std::make_shared<const realtime::SocketClient>(
          realtime::SocketClient{std::string("S") + user, user, dashboards.back()}));
    }
  }
  void tickAt(base::Time now) {
    clock.Set(now);
    ticker.Tick();
  }

  // Members are constructed in this order, so those a later one refers to must stand above it.
  realtime::Registry registry;
  store::Database unopened;
  store::UsersRepository users{unopened};
  store::RolesRepository roles{unopened};
  realtime::Delivery delivery{registry, users, roles};
  http::Server server{{}, {}};
  FakeClock clock{t0};
  workflows::StepLocks locks;
  workflows::StepLockTicker ticker{server, locks, delivery, clock};
  std::vector<std::shared_ptr<sockettest::FakeConnection>> dashboards;
};

TEST_F(UnlockTicker, RefreshedLockIsAnnouncedOnceWithTheLastRememberId) {
  // A user holds one lock per group task: r2 replaces r1 although its step differs, and r3
  // replaces r2. Only r3, set at 0.8 s, is left to expire.
  locks.Add(lock("A", "g", 2, t0, "r1"));
  locks.Add(lock("A", "g", 3, t0 + milliseconds{400}, "r2"));
  locks.Add(lock("A", "g", 2, t0 + milliseconds{800}, "r3"));

  tickAt(t0 + seconds{3});          // 2.2 s of silence: held
  tickAt(t0 + milliseconds{3800});  // exactly 3.0 s: held
  EXPECT_TRUE(dashboards[0]->frames.empty());

  // 3.7 s of silence drops the lock; the tick a second later must not announce it again.
  tickAt(t0 + milliseconds{4500});
  tickAt(t0 + milliseconds{5500});
  for (const auto& dashboard : dashboards)
    EXPECT_EQ(dashboard->texts(), std::vector<std::string>{unlocked("g", 2, "r3")});
  EXPECT_TRUE(locks.All().empty());
}

TEST_F(UnlockTicker, LocksExpiringInOneTickAreEachAnnounced) {
  // At 4 s the locks ra and rh are 4 s old and go, while rb is 2 s old and stays. User A is told
  // of both, though rh is B's.
  locks.Add(lock("A", "g", 1, t0, "ra"));
  locks.Add(lock("B", "g", 1, t0 + seconds{2}, "rb"));
  locks.Add(lock("B", "h", 4, t0, "rh"));

  tickAt(t0 + seconds{4});
  EXPECT_EQ(dashboards[0]->texts(), (std::vector<std::string>{unlocked("g", 1, "ra"), unlocked("h", 4, "rh")}));
  ASSERT_EQ(locks.All().size(), 1u);
  EXPECT_EQ(locks.All()[0].RememberId, "rb");
}

TEST_F(UnlockTicker, RunsOnTheServersTimerUntilStopped) {
  http::ServerOptions options;
  options.host = "127.0.0.1";
  // Port 0 lets the system pick a free port.
  options.port = "0";
  http::Server running(options, {});
  ASSERT_EQ(running.Start(), "");
  workflows::StepLockTicker onTimer(running, locks, delivery, clock);
  // Already ten seconds old on the standing clock, so the first tick can drop it.
  locks.Add(lock("A", "g", 1, t0 - seconds{10}, "old"));
  onTimer.Start();
  // Waits up to 5 s (50 times 100 ms), but ends as soon as the lock is gone.
  for (int waited = 0; waited < 50 && !locks.All().empty(); ++waited) std::this_thread::sleep_for(milliseconds{100});
  onTimer.Stop();
  EXPECT_TRUE(locks.All().empty());
  EXPECT_EQ(dashboards[0]->texts(), std::vector<std::string>{unlocked("g", 1, "old")});
}

}  // namespace
