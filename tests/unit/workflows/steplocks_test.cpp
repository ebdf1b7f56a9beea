#include "workflows/steplocks.hpp"

#include <gtest/gtest.h>

#include "support/registeredclients.hpp"
#include "workflows/lockedgrouptasksteps.hpp"

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

const base::Time t0 = base::Now();

workflows::LockedGroupTaskSteps lock(std::string user, std::string groupTask, uint8_t step, base::Time at,
                                     std::string rememberId) {
  return {std::move(user), std::move(groupTask), step, at, std::move(rememberId)};
}

std::string unlocked(const std::string& groupTask, int step, const std::string& rememberId) {
  return R"({"Cmd":17,"Body":{"GroupTaskId":")" + groupTask + R"(","Step":)" + std::to_string(step) +
         R"(,"RememberId":")" + rememberId + R"("}})";
}

class UnlockTicker : public ::testing::Test {
 protected:
  sockettest::RegisteredClients dashboards{{{"S1", "A"}, {"S2", "B"}}};
  void TearDown() override { workflows::RemoveExpiredLockedGroupTaskSteps(t0 + std::chrono::hours{24}); }
};

TEST_F(UnlockTicker, RefreshedLockIsAnnouncedOnceWithTheLastRememberId) {
  workflows::AddLockedGroupTaskStep(lock("A", "g", 2, t0, "r1"));
  workflows::AddLockedGroupTaskStep(lock("A", "g", 3, t0 + milliseconds{400}, "r2"));
  workflows::AddLockedGroupTaskStep(lock("A", "g", 2, t0 + milliseconds{800}, "r3"));

  workflows::UnlockExpiredLockedGroupTaskSteps(t0 + seconds{3});          // 2.2 s of silence: held
  workflows::UnlockExpiredLockedGroupTaskSteps(t0 + milliseconds{3800});  // exactly 3.0 s: held
  EXPECT_TRUE(dashboards[0].frames.empty());

  workflows::UnlockExpiredLockedGroupTaskSteps(t0 + milliseconds{4500});
  workflows::UnlockExpiredLockedGroupTaskSteps(t0 + milliseconds{5500});
  for (size_t i = 0; i < dashboards.size(); ++i)
    EXPECT_EQ(dashboards[i].texts(), std::vector<std::string>{unlocked("g", 2, "r3")});
  EXPECT_TRUE(workflows::GetLockedGroupTaskSteps().empty());
}

TEST_F(UnlockTicker, LocksExpiringInOneTickAreEachAnnounced) {
  workflows::AddLockedGroupTaskStep(lock("A", "g", 1, t0, "ra"));
  workflows::AddLockedGroupTaskStep(lock("B", "g", 1, t0 + seconds{2}, "rb"));
  workflows::AddLockedGroupTaskStep(lock("B", "h", 4, t0, "rh"));

  workflows::UnlockExpiredLockedGroupTaskSteps(t0 + seconds{4});
  EXPECT_EQ(dashboards[0].texts(), (std::vector<std::string>{unlocked("g", 1, "ra"), unlocked("h", 4, "rh")}));
  ASSERT_EQ(workflows::GetLockedGroupTaskSteps().size(), 1u);
  EXPECT_EQ(workflows::GetLockedGroupTaskSteps()[0].RememberId, "rb");
}

}  // namespace
