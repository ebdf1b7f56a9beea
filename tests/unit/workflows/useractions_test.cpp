/*
 * Checks the plan PlanOfUserAction returns for a user action: the status the step gets, how far to
 * move on, how to start, which inputs to use and what the log calls it. Resume, undo and repeat
 * each yield a plan, and the other values tried yield an empty result. The function is called
 * directly, with no task set up.
 */
#include "workflows/useractions.hpp"

#include <gtest/gtest.h>

namespace {

using namespace workflows;

TEST(PlanOfUserAction, ResumeFinishesTheStepAndStartsTheNextWithANewRecord) {
  auto plan = workflows::PlanOfUserAction(workflows::UserActionTaskStepResume);
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->stepStatus, base::GroupTasksStatusFinished);
  EXPECT_EQ(plan->nextStepOffset, 1);
  EXPECT_EQ(plan->startType, workflows::RunGroupTaskStartTypeNormal);
  EXPECT_FALSE(plan->storedInputsAsTaskInputs);
  EXPECT_EQ(plan->logAction, "resume");
}

TEST(PlanOfUserAction, UndoAndRepeatRunTheSameStepOnItsRecord) {
  auto undo = workflows::PlanOfUserAction(workflows::UserActionTaskStepUndo);
  auto repeat = workflows::PlanOfUserAction(workflows::UserActionTaskStepRepeat);
  ASSERT_TRUE(undo && repeat);
  EXPECT_EQ(undo->stepStatus, base::GroupTasksStatusRunning);
  EXPECT_EQ(undo->nextStepOffset, 0);
  EXPECT_EQ(undo->startType, workflows::RunGroupTaskStartTypeUndo);
  EXPECT_TRUE(undo->storedInputsAsTaskInputs);  // the undo gets what the step ran with
  EXPECT_EQ(undo->logAction, "undo");

  EXPECT_EQ(repeat->stepStatus, base::GroupTasksStatusRunning);
  EXPECT_EQ(repeat->nextStepOffset, 0);
  EXPECT_EQ(repeat->startType, workflows::RunGroupTaskStartTypeTryAgain);
  EXPECT_FALSE(repeat->storedInputsAsTaskInputs);  // a repeat asks for its inputs again
  EXPECT_EQ(repeat->logAction, "repeat");
}

TEST(PlanOfUserAction, OtherValuesNameNoAction) {
  // The cast makes a failure print the value as a number, since a uint8_t streams as a character.
  for (uint8_t action : {3, 4, 127, 255}) EXPECT_FALSE(workflows::PlanOfUserAction(action)) << int(action);
}

}  // namespace
