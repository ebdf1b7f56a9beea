/*
 * Tests locks that are held per key and waited for with a time limit. Acquire returns a holder, or
 * an empty optional when the limit given to the constructor runs out, and destroying the holder
 * frees its key.
 */
#include "routes/user/keyedlocks.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using routes::user::KeyedLocks;

TEST(KeyedLocks, AHeldKeyTimesOutOthersWhileOtherKeysAreFree) {
  KeyedLocks locks(50ms);
  std::optional<KeyedLocks::Held> first = locks.Acquire("user-1");
  ASSERT_TRUE(first);

  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(locks.Acquire("user-1"));
  // The elapsed time shows that the call really waited and did not fail at once.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 50ms);
  EXPECT_TRUE(locks.Acquire("user-2"));

  first.reset();
  EXPECT_TRUE(locks.Acquire("user-1"));
}

TEST(KeyedLocks, AMovedHolderReleasesOnce) {
  KeyedLocks locks(10ms);
  {
    std::optional<KeyedLocks::Held> held = locks.Acquire("k");
    ASSERT_TRUE(held);
    // Moving out of *held leaves the optional filled with an emptied holder, so the reset below
    // does run a destructor.
    KeyedLocks::Held moved = std::move(*held);
    held.reset();  // the moved-from holder releases nothing
    EXPECT_FALSE(locks.Acquire("k"));
  }
  EXPECT_TRUE(locks.Acquire("k"));
}

// Callers of one key run one at a time, each after the one before has released it.
TEST(KeyedLocks, HoldersOfOneKeyTakeTurns) {
  // The limit is far above the roughly 16 ms that sixteen turns of 1 ms need, so no caller should
  // time out.
  KeyedLocks locks(10s);
  std::atomic<int> inside = 0;
  std::atomic<int> mostInside = 0;
  std::atomic<int> done = 0;
  std::vector<std::thread> callers;
  for (int i = 0; i < 16; ++i) {
    callers.emplace_back([&] {
      std::optional<KeyedLocks::Held> held = locks.Acquire("same");
      if (!held) return;
      int now = ++inside;
      // Raises the maximum without a lock: a failed exchange reloads seen, and the loop ends once
      // now is no longer larger.
      for (int seen = mostInside; now > seen && !mostInside.compare_exchange_weak(seen, now);) {
      }
      std::this_thread::sleep_for(1ms);
      --inside;
      ++done;
    });
  }
  for (std::thread& caller : callers) caller.join();
  EXPECT_EQ(done, 16);
  EXPECT_EQ(mostInside, 1);
}

}  // namespace
