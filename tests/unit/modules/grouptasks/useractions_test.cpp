/*
 * Checks the plan that a user action on a task step leads to: the status the step gets, how far to
 * move on, how to start, and which inputs to use.
 */
#include "modules/grouptasks/useractions.hpp"

#include <gtest/gtest.h>

namespace {

using namespace grouptasks;

TEST(PlanOfUserAction, ResumeFinishesTheStepAndStartsTheNextWithANewRecord) {
  auto plan = PlanOfUserAction(UserActionTaskStepResume);
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->stepStatus, utils::GroupTasksStatusFinished);
  // An offset of 1 means the following step; undo and repeat use 0 to stay on the same one.
  EXPECT_EQ(plan->nextStepOffset, 1);
  EXPECT_EQ(plan->startType, RunGroupTaskStartTypeNormal);
  EXPECT_FALSE(plan->storedInputsAsTaskInputs);
  EXPECT_EQ(plan->logAction, "resume");
}

TEST(PlanOfUserAction, UndoAndRepeatRunTheSameStepOnItsRecord) {
  auto undo = PlanOfUserAction(UserActionTaskStepUndo);
  auto repeat = PlanOfUserAction(UserActionTaskStepRepeat);
  // Both are checked first, since the lines below dereference them.
  ASSERT_TRUE(undo && repeat);
  EXPECT_EQ(undo->stepStatus, utils::GroupTasksStatusRunning);
  EXPECT_EQ(undo->nextStepOffset, 0);
  EXPECT_EQ(undo->startType, RunGroupTaskStartTypeUndo);
  EXPECT_TRUE(undo->storedInputsAsTaskInputs);  // the undo gets what the step ran with
  EXPECT_EQ(undo->logAction, "undo");

  EXPECT_EQ(repeat->stepStatus, utils::GroupTasksStatusRunning);
  EXPECT_EQ(repeat->nextStepOffset, 0);
  EXPECT_EQ(repeat->startType, RunGroupTaskStartTypeTryAgain);
  EXPECT_FALSE(repeat->storedInputsAsTaskInputs);  // a repeat asks for its inputs again
  EXPECT_EQ(repeat->logAction, "repeat");
}

TEST(PlanOfUserAction, OtherValuesNameNoAction) {
  // The cast makes a failure print a number, as a uint8_t would be streamed as a character.
  for (uint8_t action : {3, 4, 127, 255}) EXPECT_FALSE(PlanOfUserAction(action)) << int(action);
}

}  // namespace
