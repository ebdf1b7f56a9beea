/*
 * Checks the decisions made around one step of a group task: whether it may start, what follows
 * its end, and what an interruption does to it. Each decision pairs a StepEnd with a list of
 * effects, and the tests compare both with tables, so nothing is written or sent here. The group
 * definition, the step number and the start type are the inputs that steer the choice.
 * InterruptedLog, which words the last line of an interrupted step's log, is checked at the end.
 */
#include "workflows/stepdecision.hpp"

#include <gtest/gtest.h>

#include "base/globals.hpp"
#include "workflows/runargs.hpp"

namespace {

using namespace workflows;
using base::GroupTasksStatusFailed;
using base::GroupTasksStatusFinished;
using base::GroupTasksStatusInputRequired;
using base::GroupTasksStatusPaused;
using base::GroupTasksStatusUndoEnded;

// A group "g" of tasks: "pause" pauses after the task, "params" declares one parameter.
records::Group groupOf(std::initializer_list<std::string_view> kinds) {
  records::Group group;
  group.Id = "g";
  // Any other word, such as "plain", gives a task left at its defaults. Steps count from 1, so the
  // second word describes step 2.
  for (std::string_view kind : kinds) {
    records::Task task;
    if (kind == "pause") task.OnFinish = "pause";
    if (kind == "params") task.Parameters.emplace_back().ParameterName = "serial";
    group.Tasks.push_back(task);
  }
  return group;
}

// What a failure must lead to, shared by a missing definition, a failed script and the
// interruptions other than a cancel. The order of the effects is part of the expectation.
const std::vector<StepEffect> failedEffects = {StepStatusEntry{"failed"}, WriteStep{GroupTasksStatusFailed},
                                               WriteGroupTaskStatus{GroupTasksStatusFailed},
                                               GroupTaskStatusEntry{"failed"}};

TEST(DecideStepStart, ChecksTheDefinitionThenTheInputs) {
  struct Case {
    const char* name;
    records::Group group;
    uint8_t step;
    bool hasInputs;
    StepDecision expected;
  };
  // Only the empty Id makes this group unknown: the same group with its Id runs step 1 in the last
  // case.
  records::Group unknown = groupOf({"plain"});
  unknown.Id.clear();
  // With one task, steps 0 and 2 both lie outside the range 1 to 1. In the parameter case the
  // second task declares the parameter and step 2 is asked for, so the task of that step counts,
  // not the first one. A step that may run has no effects yet.
  const std::vector<Case> cases = {
      {"unknown group", unknown, 1, false, {StepEnd::DefinitionMissing, failedEffects}},
      {"step 0", groupOf({"plain"}), 0, false, {StepEnd::DefinitionMissing, failedEffects}},
      {"step past the last", groupOf({"plain"}), 2, false, {StepEnd::DefinitionMissing, failedEffects}},
      {"parameters without inputs",
       groupOf({"plain", "params"}),
       2,
       false,
       {StepEnd::InputRequired,
        {WriteGroupTaskStatus{GroupTasksStatusInputRequired}, WriteStep{GroupTasksStatusInputRequired},
         StepStatusEntry{"input required"}}}},
      {"parameters with inputs", groupOf({"params"}), 1, true, {StepEnd::Run, {}}},
      {"no parameters", groupOf({"plain"}), 1, false, {StepEnd::Run, {}}},
  };
  for (const Case& c : cases) EXPECT_EQ(DecideStepStart(c.group, c.step, c.hasInputs), c.expected) << c.name;
}

TEST(DecideStepEnd, FollowsTheOutcomeAndTheDefinition) {
  StepOutcome finished;
  finished.status = GroupTasksStatusFinished;
  StepOutcome failed;
  failed.status = GroupTasksStatusFailed;
  failed.exitedNonZero = true;
  // Each finished case below starts with these two effects, even when the step then pauses or ends
  // an undo; the helper appends what the case adds.
  const std::vector<StepEffect> stepFinished = {StepStatusEntry{"finished"}, WriteStep{GroupTasksStatusFinished}};
  auto then = [&](std::vector<StepEffect> more) {
    std::vector<StepEffect> all = stepFinished;
    all.insert(all.end(), more.begin(), more.end());
    return all;
  };
  struct Case {
    const char* name;
    StepOutcome outcome;
    records::Group group;
    uint8_t step;
    uint8_t startType;
    StepDecision expected;
  };
  // A failure is decided first: a failed pausing step gives the same effects under undo as a plain
  // failure. After success a pause comes before moving on, so step 1 of 2 pauses instead of
  // starting step 2. Undoing a pausing step ends the undo, while undoing a plain step 1 of 2 moves
  // to step 2 as a normal run would. A retry of step 2 of 3 likewise goes on to step 3.
  const std::vector<Case> cases = {
      {"failed", failed, groupOf({"plain", "plain"}), 1, RunGroupTaskStartTypeNormal, {StepEnd::Failed, failedEffects}},
      {"failed pausing step",
       failed,
       groupOf({"pause"}),
       1,
       RunGroupTaskStartTypeUndo,
       {StepEnd::Failed, failedEffects}},
      {"next step",
       finished,
       groupOf({"plain", "plain", "plain"}),
       2,
       RunGroupTaskStartTypeTryAgain,
       {StepEnd::NextStep, then({MoveToStep{3}, NextStepEntry{3}})}},
      {"last step",
       finished,
       groupOf({"plain", "plain"}),
       2,
       RunGroupTaskStartTypeNormal,
       {StepEnd::Finished, then({FinishGroupTask{}})}},
      {"paused, even before the last step",
       finished,
       groupOf({"pause", "plain"}),
       1,
       RunGroupTaskStartTypeNormal,
       {StepEnd::Paused, then({GroupTaskStatusEntry{"paused"}, StepStatusEntry{"paused"},
                               WriteStep{GroupTasksStatusPaused}, WriteGroupTaskStatus{GroupTasksStatusPaused}})}},
      {"undo of a pausing step",
       finished,
       groupOf({"pause"}),
       1,
       RunGroupTaskStartTypeUndo,
       {StepEnd::UndoEnded,
        then({GroupTaskStatusEntry{"Undo ended"}, StepStatusEntry{"Undo ended"},
              WriteStep{GroupTasksStatusUndoEnded, true}, WriteGroupTaskStatus{GroupTasksStatusUndoEnded}})}},
      {"undo of a step that does not pause",
       finished,
       groupOf({"plain", "plain"}),
       1,
       RunGroupTaskStartTypeUndo,
       {StepEnd::NextStep, then({MoveToStep{2}, NextStepEntry{2}})}},
      {"step 255 of 255",
       finished,
       groupOf(std::initializer_list<std::string_view>{}),
       255,
       RunGroupTaskStartTypeNormal,
       {StepEnd::Finished, then({FinishGroupTask{}})}},
  };
  for (const Case& c : cases) {
    // The table entry is const, so the resize needs a copy of the group.
    records::Group group = c.group;
    // The 255-step case is built here: a list that long does not fit the table.
    if (c.step == 255) group.Tasks.resize(255);
    // Step 255 is the largest a uint8_t can hold: 255 + 1 stored in one would wrap to 0. As the
    // last of 255 tasks it must finish the group task and not move to another step.
    EXPECT_EQ(DecideStepEnd(c.outcome, group, c.step, c.startType), c.expected) << c.name;
  }
}

TEST(DecideInterruption, ACancelCancelsEverythingElseFails) {
  // The same kinds of effects in the same order as for a failure; only the status differs.
  const std::vector<StepEffect> canceled = {StepStatusEntry{"canceled"}, WriteStep{base::GroupTasksStatusCanceled},
                                            WriteGroupTaskStatus{base::GroupTasksStatusCanceled},
                                            GroupTaskStatusEntry{"canceled"}};
  for (Interruption why :
       {Interruption::Canceled, Interruption::TimedOut, Interruption::ServerStopped, Interruption::ServerRestarted}) {
    // The entry naming the reason comes before the status effects, whatever the reason is.
    std::vector<StepEffect> expected = {InterruptionEntry{why}};
    const auto& rest = why == Interruption::Canceled ? canceled : failedEffects;
    expected.insert(expected.end(), rest.begin(), rest.end());
    EXPECT_EQ(DecideInterruption(why), (StepDecision{StepEnd::Interrupted, expected})) << static_cast<int>(why);
  }
}

// A line break is added only where one is needed: "half\n" already has it, "no newline" gets one,
// and an empty output gets none, so its log does not begin with a blank line.
TEST(InterruptedLog, EndsTheOutputWithALineOfItsOwn) {
  struct Case {
    std::string output;
    Interruption why;
    std::string expected;
  };
  const Case cases[] = {
      {"half\n", Interruption::Canceled, "half\nStep canceled by user u-1"},
      {"no newline", Interruption::TimedOut,
       "no newline\nStep ended: it ran longer than its time limit of 2.5 seconds"},
      {"", Interruption::ServerStopped, "Step ended: the server stopped while it ran"},
      {"", Interruption::ServerRestarted, "Step failed: the server restarted while it ran"},
  };
  // The user and the time limit are passed in every case, but "u-1" shows up only in the cancel
  // text and "2.5" only in the time limit text.
  for (const Case& c : cases) EXPECT_EQ(InterruptedLog(c.output, c.why, "u-1", "2.5"), c.expected);
}

}  // namespace
