#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "records/grouptasks.hpp"
#include "workflows/stepcommand.hpp"

// What follows from one step run, decided without touching anything: the record writes and
// log entries, in the order the runner applies them.
namespace workflows {

// The step record takes the status and is written (command 5); an ended undo also empties the
// step's inputs and files.
struct WriteStep {
  uint8_t status = 0;
  bool emptyUndoneFields = false;
  bool operator==(const WriteStep&) const = default;
};
// The group task takes the status (command 6).
struct WriteGroupTaskStatus {
  uint8_t status = 0;
  bool operator==(const WriteGroupTaskStatus&) const = default;
};
// The group task moves on to the step (command 6).
struct MoveToStep {
  uint8_t step = 0;
  bool operator==(const MoveToStep&) const = default;
};
// The group task ends as finished: end time, folder removed, entry 2 "finished".
struct FinishGroupTask {
  bool operator==(const FinishGroupTask&) const = default;
};
// Entry 5: the step's status.
struct StepStatusEntry {
  std::string status;
  bool operator==(const StepStatusEntry&) const = default;
};
// Entry 2: the group task's status.
struct GroupTaskStatusEntry {
  std::string status;
  bool operator==(const GroupTaskStatusEntry&) const = default;
};
// Entry 9: the group task moved on to the step.
struct NextStepEntry {
  uint8_t step = 0;
  bool operator==(const NextStepEntry&) const = default;
};

// Why a step's script was ended before it ended by itself.
enum class Interruption {
  Canceled,         // a user canceled it
  TimedOut,         // it ran past its time limit
  ServerStopped,    // the server stopped while it ran
  ServerRestarted,  // it was found running when the server started
};
// Entry 16, 17 or 18: why the step was ended.
struct InterruptionEntry {
  Interruption why{};
  bool operator==(const InterruptionEntry&) const = default;
};

using StepEffect = std::variant<WriteStep, WriteGroupTaskStatus, MoveToStep, FinishGroupTask, StepStatusEntry,
                                GroupTaskStatusEntry, NextStepEntry, InterruptionEntry>;

enum class StepEnd {
  Run,                // the script is to run
  DefinitionMissing,  // the group or step is unknown: step and group task failed
  InputRequired,      // the step waits for its inputs
  Failed,             // the script failed: step and group task failed
  Paused,             // the step finished and waits for a user's decision
  UndoEnded,          // the undo of a pausing step finished and waits for a user's decision
  NextStep,           // the step finished; the run goes on with the next one
  Finished,           // the last step finished: the group task is finished
  Interrupted,        // the script was ended: step and group task canceled or failed
};

struct StepDecision {
  StepEnd end = StepEnd::Run;
  std::vector<StepEffect> effects;  // in the order they are applied
  bool operator==(const StepDecision&) const = default;
};

// Before the script runs: whether the group defines the step and whether the step still waits
// for its inputs. Nothing to apply when the script is to run.
StepDecision DecideStepStart(const records::Group& group, uint8_t step, bool hasTaskInputs);

// After the script of a step that DecideStepStart let run ended with the outcome.
StepDecision DecideStepEnd(const StepOutcome& outcome, const records::Group& group, uint8_t step, uint8_t startType);

// A step whose script was ended, whatever its exit status: canceled for a cancel, failed otherwise.
StepDecision DecideInterruption(Interruption why);

// The step's log: its output so far, then on a line of its own why it was ended. by: the user who
// canceled; limit: the time limit as written in seconds.
std::string InterruptedLog(std::string output, Interruption why, const std::string& by, const std::string& limit);

}  // namespace workflows
