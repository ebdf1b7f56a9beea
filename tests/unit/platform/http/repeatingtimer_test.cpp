/*
 * Checks that a timer obtained from a server ticks at its pace, waits for the server to start, and
 * stops both by Stop and by the end of its handle. The callbacks run outside the test's thread, so
 * the ticks are counted in an atomic.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/http/server.hpp"

namespace {

using std::chrono::milliseconds;

http::ServerOptions localOptions() {
  http::ServerOptions options;
  options.host = "127.0.0.1";
  // Port 0 lets the system pick a free one.
  options.port = "0";
  return options;
}

// Polls for about 2 seconds at most (200 times 10 ms) and gives up silently, so the caller has to
// check the condition again.
void waitFor(const std::function<bool()>& done) {
  for (int waited = 0; waited < 200 && !done(); ++waited) std::this_thread::sleep_for(milliseconds{10});
}

TEST(RepeatingTimer, TicksAtItsPaceUntilStopped) {
  http::Server server(localOptions(), {});
  ASSERT_EQ(server.Start(), "");
  std::atomic<int> ticks = 0;
  const auto started = std::chrono::steady_clock::now();
  auto timer = server.Every(milliseconds{20}, [&] { ++ticks; });
  waitFor([&] { return ticks >= 3; });
  EXPECT_GE(ticks.load(), 3);
  // Three ticks need three full intervals, 3 * 20 ms: the first does not come at once.
  EXPECT_GE(std::chrono::steady_clock::now() - started, milliseconds{60});

  timer->Stop();
  const int stoppedAt = ticks.load();
  std::this_thread::sleep_for(milliseconds{60});
  EXPECT_EQ(ticks.load(), stoppedAt);  // no tick after Stop returned
}

TEST(RepeatingTimer, DestroyingTheHandleStopsIt) {
  http::Server server(localOptions(), {});
  ASSERT_EQ(server.Start(), "");
  std::atomic<int> ticks = 0;
  auto timer = server.Every(milliseconds{10}, [&] { ++ticks; });
  waitFor([&] { return ticks >= 1; });
  timer.reset();
  const int stoppedAt = ticks.load();
  std::this_thread::sleep_for(milliseconds{40});
  EXPECT_EQ(ticks.load(), stoppedAt);
}

TEST(RepeatingTimer, WaitsForTheServerToStart) {
  http::Server server(localOptions(), {});
  std::atomic<int> ticks = 0;
  auto timer = server.Every(milliseconds{5}, [&] { ++ticks; });
  std::this_thread::sleep_for(milliseconds{30});
  EXPECT_EQ(ticks.load(), 0);
  ASSERT_EQ(server.Start(), "");
  waitFor([&] { return ticks >= 1; });
  EXPECT_GE(ticks.load(), 1);
}

}  // namespace
