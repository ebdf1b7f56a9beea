/*
 * Maps the state of a step to a StepEnd and an ordered list of effects, which other code carries
 * out. DecideStepStart comes first and lets the script run by returning no effects; afterwards
 * either DecideStepEnd or DecideInterruption gives the closing list. The order within a list
 * matters, since writes and log entries are applied one after another.
 */
#include "workflows/stepdecision.hpp"

#include "base/globals.hpp"
#include "workflows/runargs.hpp"

namespace workflows {

namespace {

// The step's record is written before the group task.
std::vector<StepEffect> ended(uint8_t status, const std::string& text) {
  return {StepStatusEntry{text}, WriteStep{status}, WriteGroupTaskStatus{status}, GroupTaskStatusEntry{text}};
}

std::vector<StepEffect> failed() { return ended(base::GroupTasksStatusFailed, "failed"); }

}  // namespace

StepDecision DecideStepStart(const records::Group& group, uint8_t step, bool hasTaskInputs) {
  // Steps count from 1: with three tasks, 1 to 3 pass and 0 or 4 fails. This check must stay ahead
  // of the Tasks[step - 1] access below.
  if (group.Id.empty() || step == 0 || step > group.Tasks.size()) return {StepEnd::DefinitionMissing, failed()};
  if (!group.Tasks[step - 1].Parameters.empty() && !hasTaskInputs) {
    return {StepEnd::InputRequired,
            {WriteGroupTaskStatus{base::GroupTasksStatusInputRequired}, WriteStep{base::GroupTasksStatusInputRequired},
             StepStatusEntry{"input required"}}};
  }
  return {StepEnd::Run, {}};
}

// Indexes Tasks without a range check of its own, so the step must have passed DecideStepStart
// with the same group.
StepDecision DecideStepEnd(const StepOutcome& outcome, const records::Group& group, uint8_t step, uint8_t startType) {
  if (outcome.status != base::GroupTasksStatusFinished) return {StepEnd::Failed, failed()};

  StepDecision decision{StepEnd::Finished, {StepStatusEntry{"finished"}, WriteStep{base::GroupTasksStatusFinished}}};
  auto add = [&](StepEffect effect) { decision.effects.push_back(std::move(effect)); };
  // Tested before the position of the step, so a last step that pauses leaves the group task
  // paused and does not finish it.
  if (group.Tasks[step - 1].OnFinish == "pause") {
    const bool undo = startType == RunGroupTaskStartTypeUndo;
    const std::string status = undo ? "Undo ended" : "paused";
    const uint8_t recorded = undo ? base::GroupTasksStatusUndoEnded : base::GroupTasksStatusPaused;
    decision.end = undo ? StepEnd::UndoEnded : StepEnd::Paused;
    add(GroupTaskStatusEntry{status});
    add(StepStatusEntry{status});
    // A second write of the step: the "finished" one above comes first, then the paused or
    // undo-ended status replaces it. Only an undo empties the inputs and files.
    add(WriteStep{recorded, undo});
    add(WriteGroupTaskStatus{recorded});
  } else if (step < group.Tasks.size()) {
    decision.end = StepEnd::NextStep;
    // After step 2 of 3, the group task moves to step 3 and the entry names step 3 too.
    add(MoveToStep{static_cast<uint8_t>(step + 1)});
    add(NextStepEntry{static_cast<uint8_t>(step + 1)});
  } else {
    add(FinishGroupTask{});
  }
  return decision;
}

StepDecision DecideInterruption(Interruption why) {
  StepDecision decision{StepEnd::Interrupted, {InterruptionEntry{why}}};
  // Only a cancel has a status of its own; a time limit and a server stop or restart are all
  // recorded as failed, and the InterruptionEntry in front tells them apart from a script failure.
  auto effects = why == Interruption::Canceled ? ended(base::GroupTasksStatusCanceled, "canceled") : failed();
  decision.effects.insert(decision.effects.end(), effects.begin(), effects.end());
  return decision;
}

std::string InterruptedLog(std::string output, Interruption why, const std::string& by, const std::string& limit) {
  // Output "abc" gets a line break before the reason; empty output, or output already ending in
  // one, gets none.
  if (!output.empty() && output.back() != '\n') output += '\n';
  switch (why) {
    case Interruption::Canceled:
      return output + "Step canceled by user " + by;
    case Interruption::TimedOut:
      return output + "Step ended: it ran longer than its time limit of " + limit + " seconds";
    case Interruption::ServerStopped:
      return output + "Step ended: the server stopped while it ran";
    case Interruption::ServerRestarted:
      return output + "Step failed: the server restarted while it ran";
  }
  return output;
}

}  // namespace workflows
