/*
 * Checks that step slots are handed out in arrival order and that closing them ends the waits.
 * Both tests take the only slot first, so the threads started afterwards have to queue.
 */
#include "workflows/stepslots.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Waits until `count` threads wait for a slot; they queue in the order they were started.
void startWaiter(std::vector<std::thread>& threads, workflows::StepSlots& slots, std::mutex& mutex,
                 std::vector<int>& order, int id) {
  // The id is copied because the parameter ends with this call; the rest is held by reference, so
  // the caller must join the threads before those objects go.
  threads.emplace_back([&, id] {
    // A refused slot leaves no id behind and must not be released.
    if (!slots.Acquire()) return;
    {
      std::lock_guard lock(mutex);
      order.push_back(id);
    }
    slots.Release();
  });
  std::this_thread::sleep_for(50ms);  // so the next waiter arrives after this one
}

TEST(StepSlots, WaitersTakeTheirTurnInArrivalOrder) {
  workflows::StepSlots slots(1);
  ASSERT_TRUE(slots.Acquire());
  std::mutex mutex;
  std::vector<int> order;
  std::vector<std::thread> threads;
  for (int id = 0; id < 4; ++id) startWaiter(threads, slots, mutex, order, id);
  slots.Release();
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
}

TEST(StepSlots, CloseEndsEveryWaitUntilOpenedAgain) {
  workflows::StepSlots slots(1);
  ASSERT_TRUE(slots.Acquire());
  std::mutex mutex;
  std::vector<int> order;
  std::vector<std::thread> threads;
  for (int id = 0; id < 2; ++id) startWaiter(threads, slots, mutex, order, id);
  slots.Close();
  for (auto& thread : threads) thread.join();
  EXPECT_TRUE(order.empty());
  EXPECT_FALSE(slots.Acquire());

  // The slot held since the start is given back while closed, and it counts after reopening.
  slots.Release();
  slots.Open();
  EXPECT_TRUE(slots.Acquire());
}

}  // namespace
