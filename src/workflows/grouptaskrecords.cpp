/*
 * Stores changes to group tasks and their steps and broadcasts each to the dashboards, in that
 * order. There are two ways to change a group task: Update writes and reads the row back, while
 * the known-row methods change the caller's record in place and announce that, saving the read.
 * Both finishing methods meet in finish, which also clears the task's folder and typed inputs.
 * Write errors are logged here and not returned, so callers cannot tell from the result that a
 * write failed.
 */
#include "workflows/grouptaskrecords.hpp"

#include <spdlog/spdlog.h>

#include <boost/json/value_from.hpp>
#include <chrono>

#include "base/globals.hpp"

namespace workflows {

void GroupTaskRecords::Create(const records::GroupTasks& groupTask) const {
  if (auto inserted = groupTasks_.InsertGroupTask(groupTask); !inserted.ok()) {
    spdlog::error("Failed to insert group task {}", inserted.error());
  }
  delivery_.BroadcastMessage({.Cmd = base::SentCmd::NewGroupTaskStarted, .Body = boost::json::value_from(groupTask)});
}

void GroupTaskRecords::CreateStep(const records::GroupTaskSteps& step) const {
  if (auto inserted = groupTasks_.InsertStep(step); !inserted.ok()) {
    spdlog::error("Failed to insert group task step {}", inserted.error());
  }
  delivery_.BroadcastMessage({.Cmd = base::SentCmd::NewGroupTaskStep, .Body = boost::json::value_from(step)});
}

void GroupTaskRecords::write(const std::string& groupTaskId, const records::GroupTasks& update) const {
  if (auto written = groupTasks_.UpdateGroupTask(groupTaskId, update); !written.ok()) {
    spdlog::error("Failed to update group_tasks {}", written.error());
  }
}

void GroupTaskRecords::announce(const records::GroupTasks& row) const {
  delivery_.BroadcastMessage({.Cmd = base::SentCmd::UpdateGroupTask, .Body = boost::json::value_from(row)});
}

records::GroupTasks GroupTaskRecords::Update(const std::string& groupTaskId, const records::GroupTasks& update) const {
  write(groupTaskId, update);
  records::GroupTasks stored;
  auto found = groupTasks_.FindGroupTask(groupTaskId);
  if (!found.ok()) spdlog::error("Failed to read group task {}", found.error());
  // When the read fails or no row has this id, stored stays a default record, and that is what is
  // announced and returned.
  if (found.ok() && *found) stored = std::move(**found);

  announce(stored);
  return stored;
}

namespace {

// What of the current step and the status (each when non-zero) changes the known row, applied to it.
records::GroupTasks changeKnownRow(records::GroupTasks& row, uint8_t currentStep, uint8_t status) {
  // Zero means "not set" in changes, so only real differences are filled in. For a row at step 2
  // with status 1, a call with step 3 and status 0 sets the step to 3 in both records and leaves
  // the status of changes at 0. It follows that neither field can be set back to zero this way.
  records::GroupTasks changes;
  if (currentStep != 0 && currentStep != row.CurrentTasksStep)
    row.CurrentTasksStep = changes.CurrentTasksStep = currentStep;
  if (status != 0 && status != row.Status) row.Status = changes.Status = status;
  return changes;
}

}  // namespace

void GroupTaskRecords::UpdateKnownRow(records::GroupTasks& row, uint8_t currentStep, uint8_t status) const {
  // The row takes the new values before the write is tried and keeps them if it fails. The order
  // in which the two arguments are evaluated does not matter, as the id is not changed.
  write(row.Id, changeKnownRow(row, currentStep, status));
  announce(row);
}

void GroupTaskRecords::UpdateStepAndKnownRow(const records::GroupTaskSteps& step, records::GroupTasks& row,
                                             uint8_t currentStep, uint8_t status) const {
  writeStepAndRow(step, row, changeKnownRow(row, currentStep, status));
}

void GroupTaskRecords::writeStepAndRow(const records::GroupTaskSteps& step, const records::GroupTasks& row,
                                       const records::GroupTasks& changes) const {
  // The row supplies its id here and the content of the announcement below; what is written to the
  // group task comes from changes alone.
  if (auto written = groupTasks_.UpdateStepAndGroupTask(step, row.Id, changes); !written.ok()) {
    spdlog::error("Failed to update group_task_steps and group_tasks {}", written.error());
  }
  // The step goes out first, so dashboards see it updated before the group task moves on or
  // finishes.
  announceStep(step);
  announce(row);
}

records::GroupTasks GroupTaskRecords::UpdateStatus(const std::string& groupTaskId, uint8_t status) const {
  records::GroupTasks update;
  update.Status = status;
  return Update(groupTaskId, update);
}

void GroupTaskRecords::UpdateStep(const records::GroupTaskSteps& step) const {
  if (auto written = groupTasks_.UpdateStep(step); !written.ok()) {
    spdlog::error("Failed to update group_task_steps {}", written.error());
  }
  announceStep(step);
}

void GroupTaskRecords::announceStep(const records::GroupTaskSteps& step) const {
  delivery_.BroadcastMessage({.Cmd = base::SentCmd::UpdateGroupTaskStep, .Body = boost::json::value_from(step)});
}

void GroupTaskRecords::Finish(const std::string& groupTaskId, records::GroupTasks* knownRow) const {
  finish(groupTaskId, knownRow, nullptr);
}

void GroupTaskRecords::FinishWithStep(const records::GroupTaskSteps& step, records::GroupTasks& row) const {
  finish(row.Id, &row, &step);
}

// The step counts only together with a known row; without one it would be ignored. Finish passes
// no step, and FinishWithStep passes both.
void GroupTaskRecords::finish(const std::string& groupTaskId, records::GroupTasks* knownRow,
                              const records::GroupTaskSteps* step) const {
  records::GroupTasks finished;
  finished.Status = base::GroupTasksStatusFinished;
  // To the millisecond, as the column keeps it, so that a known row holds the end time as stored.
  finished.EndedAt = std::chrono::floor<std::chrono::milliseconds>(clock_.Now());
  // The end values are copied into the known row because that full row is announced, while
  // finished carries just the two fields to write. The caller's record is thus up to date
  // afterwards as well.
  if (knownRow) {
    knownRow->Status = finished.Status;
    knownRow->EndedAt = finished.EndedAt;
    if (step) {
      writeStepAndRow(*step, *knownRow, finished);
    } else {
      write(groupTaskId, finished);
      announce(*knownRow);
    }
  } else {
    // Without a known row, the full record for the dashboards has to come from the database, so
    // Update reads it back; its return value is not needed.
    Update(groupTaskId, finished);
  }
  // The clean-up and the log entry below follow even when the write above failed, since that was
  // only logged.
  taskFolders_.Remove(groupTaskId);
  // They are shown only with steps that wait for their inputs, and a finished group task has none.
  stepInputs_.ForgetGroupTask(groupTaskId);
  activityLog_.Add(logs::GroupTasksEntry::GroupTaskStatusChanged,
                   {{"groupTaskId", groupTaskId}, {"status", "finished"}});
}

}  // namespace workflows
