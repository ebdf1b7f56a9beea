/*
 * Tests a function that shares out numbered pieces of work between the calling thread and posted
 * helpers, and returns one optional result per piece. The tests control the helpers through the
 * posting function they pass in: it starts real threads, keeps the work without running it, or
 * waits until a thread has begun.
 */
#include "hub/parallelwork.hpp"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>
#include <thread>

#include "support/logtestsupport.hpp"

namespace {

using namespace std::chrono_literals;

// Helpers on threads of their own, joined when the test ends.
class Helpers {
 public:
  ~Helpers() {
    // A std::thread destroyed while still joinable ends the program, and the work may still be
    // using the test's objects.
    for (std::thread& thread : threads_) thread.join();
  }
  hub::PostWork post() {
    // The returned function holds a pointer to this object, so it must not outlive it.
    return [this](std::function<void()> work) { threads_.emplace_back(std::move(work)); };
  }
  size_t posted() const { return threads_.size(); }

 private:
  std::vector<std::thread> threads_;
};

TEST(RunInParallel, GivesEveryResultInIndexOrderAndNoneForAPieceThatThrows) {
  logtest::ConsoleCapture console;
  Helpers helpers;
  const auto results = hub::RunInParallel<size_t>(
      100,
      [](size_t i) {
        if (i == 7) throw std::runtime_error("broken");
        std::this_thread::sleep_for(100us);
        return i * i;
      },
      helpers.post(), 4, 5s);
  ASSERT_EQ(results.size(), 100u);
  for (size_t i = 0; i < results.size(); ++i) {
    if (i == 7) {
      EXPECT_FALSE(results[i]);
    } else {
      EXPECT_EQ(results[i], i * i);
    }
  }
  EXPECT_EQ(helpers.posted(), 4u);
  EXPECT_NE(console.text().find("Failed to handle a ws event, err: broken"), std::string::npos);
}

// With 3 pieces and a limit of 8 helpers, the number of pieces decides how much work is posted.
TEST(RunInParallel, TheCallerDoesTheWorkNoHelperTakes) {
  std::vector<std::function<void()>> neverRun;
  const auto results = hub::RunInParallel<int>(
      3, [](size_t i) { return static_cast<int>(i); },
      [&neverRun](std::function<void()> work) { neverRun.push_back(std::move(work)); }, 8, 5s);
  EXPECT_EQ(neverRun.size(), 2u);  // one fewer than the pieces: the caller takes one itself
  EXPECT_EQ(results, (std::vector<std::optional<int>>{0, 1, 2}));
}

TEST(RunInParallel, GivesUpOnAPieceStillRunningAfterTheLimit) {
  logtest::ConsoleCapture console;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<void> helperStarted;
  Helpers helpers;
  const auto results = hub::RunInParallel<int>(
      2,
      [&](size_t i) {
        if (i == 0) {  // the helper's piece, started before the caller's
          helperStarted.set_value();
          released.wait();
        }
        return static_cast<int>(i);
      },
      [&](std::function<void()> work) {
        helpers.post()(std::move(work));
        // Holds the caller back until the helper has taken piece 0. Otherwise the caller could
        // take it and wait for a release that comes after its own return.
        helperStarted.get_future().wait();
      },
      1, 50ms);
  // Has to come before the end of the test, where Helpers joins the thread still waiting for it.
  release.set_value();
  EXPECT_EQ(results, (std::vector<std::optional<int>>{std::nullopt, 1}));
  EXPECT_NE(console.text().find("1 of 2 pieces still running after 50 ms"), std::string::npos);
}

}  // namespace
