/*
 * Tests workflows::StepLocks, which holds locks on the steps of group tasks for a limited time.
 * Add inserts a lock or refreshes the one that the same user already has on the group task.
 * RemoveExpired is given the current time, drops the locks older than three seconds and returns
 * them, so the tests can choose times without waiting.
 */
#include "workflows/lockedgrouptasksteps.hpp"

#include <gtest/gtest.h>

namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::seconds;

const base::Time t0 = base::Now();
// Late enough that RemoveExpired clears each lock taken around t0.
const base::Time farFuture = t0 + std::chrono::hours{24 * 365};

workflows::LockedGroupTaskSteps lock(std::string user, std::string groupTask, uint8_t step, base::Time at,
                                     std::string rememberId) {
  return {std::move(user), std::move(groupTask), step, at, std::move(rememberId)};
}

std::vector<std::string> rememberIds(const std::vector<workflows::LockedGroupTaskSteps>& locks) {
  std::vector<std::string> ids;
  for (const auto& l : locks) ids.push_back(l.RememberId);
  return ids;
}

class LockedGroupTaskStepsCache : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture object for each test, so each one begins with an empty cache.
  workflows::StepLocks cache;
};

TEST_F(LockedGroupTaskStepsCache, RefreshKeepsOneLockPerUserAndGroupTask) {
  cache.Add(lock("u", "g", 2, t0, "r1"));
  cache.Add(lock("u", "g", 3, t0 + milliseconds{300}, "r2"));  // another step
  cache.Add(lock("u", "g", 3, t0 + milliseconds{600}, "r3"));
  cache.Add(lock("v", "g", 2, t0, "rv"));  // a second user: a lock of its own
  cache.Add(lock("u", "h", 1, t0, "rh"));  // another group task

  auto locks = cache.All();
  ASSERT_EQ(locks.size(), 3u);
  EXPECT_EQ(locks[0].Step, 2);  // the step of the first lock stays
  EXPECT_EQ(locks[0].RememberId, "r3");
  EXPECT_EQ(locks[0].LockedAt, t0 + milliseconds{600});
  EXPECT_EQ(rememberIds(locks), (std::vector<std::string>{"r3", "rv", "rh"}));
}

TEST_F(LockedGroupTaskStepsCache, ExpiresOnlyAfterTheLimit) {
  struct Case {
    base::Time::duration age;
    bool expires;
  };
  const std::vector<Case> cases = {
      {seconds{0}, false},
      {seconds{3}, false},  // exactly the limit is still held
      {seconds{3} + microseconds{1}, true},
      {seconds{60}, true},
      {-seconds{10}, false},  // locked "after" now, as after a clock step back
  };
  for (const auto& c : cases) {
    cache.Add(lock("u", "g", 1, t0, "r"));
    auto expired = cache.RemoveExpired(t0 + c.age);
    EXPECT_EQ(expired.size(), c.expires ? 1u : 0u) << "age " << c.age.count() << "us";
    EXPECT_EQ(cache.All().size(), c.expires ? 0u : 1u);
    // Clears a lock that this case left held, so that the next case starts with an empty cache.
    cache.RemoveExpired(farFuture);
  }
}

TEST_F(LockedGroupTaskStepsCache, RemovesEveryExpiredLockOnceAndKeepsTheOrderOfTheRest) {
  cache.Add(lock("a", "g", 1, t0, "old-1"));
  cache.Add(lock("b", "g", 1, t0 + seconds{2}, "young-1"));
  cache.Add(lock("c", "g", 1, t0, "old-2"));
  cache.Add(lock("d", "h", 1, t0 + seconds{3}, "young-2"));

  // The ages are now 4, 2, 4 and 1 seconds, so the locks of a and c go while those of b and d
  // stay.
  auto now = t0 + seconds{4};
  EXPECT_EQ(rememberIds(cache.RemoveExpired(now)), (std::vector<std::string>{"old-1", "old-2"}));
  // Asking again at the same time finds nothing, as the call that reports a lock as expired has
  // also removed it.
  EXPECT_TRUE(cache.RemoveExpired(now).empty());
  EXPECT_EQ(rememberIds(cache.All()), (std::vector<std::string>{"young-1", "young-2"}));
}

}  // namespace
