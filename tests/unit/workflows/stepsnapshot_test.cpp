/*
 * Checks how a stored step is merged with the inputs and locks held in memory before it is shown.
 * Only steps waiting for input are changed; the four steps cover a finished one, a waiting one
 * with cached inputs and a lock, a waiting one with neither, and a running one.
 */
#include "workflows/stepsnapshot.hpp"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "base/globals.hpp"

namespace {

records::GroupTaskSteps step(std::string groupTask, uint8_t number, uint8_t status, std::string storedInputs) {
  records::GroupTaskSteps s;
  // The Id has to be built before groupTask is moved from on the next line.
  s.Id = groupTask + "-" + std::to_string(number);
  s.GroupTasksId = std::move(groupTask);
  s.Step = number;
  s.Status = status;
  s.Inputs = std::move(storedInputs);
  return s;
}

TEST(StepSnapshot, WaitingStepsTakeCachedInputsAndTheirGroupTasksLock) {
  constexpr uint8_t waiting = base::GroupTasksStatusInputRequired;
  std::vector<records::GroupTaskSteps> steps = {
      step("g", 1, base::GroupTasksStatusFinished, R"([{"parameterName":"old"}])"),
      step("g", 2, waiting, "stored"),
      step("h", 1, waiting, "stored"),
      step("k", 1, base::GroupTasksStatusRunning, "stored"),
  };
  std::vector<workflows::LockedGroupTaskSteps> locks = {
      {"first", "g", 3, base::ZeroTime, "r1"},  // a lock of another step of the same group task counts
      {"second", "g", 1, base::ZeroTime, "r2"},
      {"other", "k", 1, base::ZeroTime, "r3"},
  };
  // The entry for step 1 must have no effect, as that step is finished. The two for step 2 have to
  // keep this order in the merged text.
  std::vector<workflows::GroupTaskStepsInput> inputs = {
      {"g", 2, "count", 7},
      {"g", 1, "ignored", "finished step"},
      {"g", 2, "name", "x<y"},
  };

  auto merged = steps;
  for (auto& s : merged) workflows::MergeCachedInputsAndLocks(s, locks, inputs);
  EXPECT_EQ(merged[0].Inputs, R"([{"parameterName":"old"}])");  // not waiting: as stored
  EXPECT_EQ(merged[0].LockedByUserId, "");
  EXPECT_EQ(merged[1].Inputs, R"([{"parameterName":"count","value":7},{"parameterName":"name","value":"x\u003cy"}])");
  EXPECT_EQ(merged[1].LockedByUserId, "second");  // the last lock of the group task wins
  EXPECT_EQ(merged[2].Inputs, "");                // nothing cached replaces what was stored
  EXPECT_EQ(merged[2].LockedByUserId, "");
  EXPECT_EQ(merged[3].Inputs, "stored");
  EXPECT_EQ(merged[3].LockedByUserId, "");
}

}  // namespace
