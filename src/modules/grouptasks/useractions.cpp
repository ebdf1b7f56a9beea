/*
 * Carries out what a user chose for a group task step. The plan found for the action gives the
 * step's new status and, as an offset, the step to go on with. The step row is written first; then
 * either the group task is finished, because its group has no such step, or its current step is
 * moved and a run is started. Resuming and the other actions share this path and differ in what
 * they copy from the stored step and in when they are logged.
 */
#include "modules/grouptasks/useractions.hpp"

#include <spdlog/spdlog.h>

#include "modules/database/database.hpp"
#include "modules/database/records.hpp"
#include "modules/grouptasks/definitions.hpp"
#include "modules/grouptasks/grouptaskrecords.hpp"
#include "modules/logger/activitylog.hpp"

namespace grouptasks {

namespace {

constexpr uint16_t logUserActionTaskStep = 8;

// The stored step, or an empty record when there is none.
structs::GroupTaskSteps storedStep(const std::string& taskStepId) {
  database::Result found = database::DB.Query(
      "SELECT " + database::GroupTaskStepsColumns + " FROM group_task_steps WHERE id = ? LIMIT 1", {taskStepId});
  // The caller gets the same empty record for a failed read as for a missing row; only the log
  // tells them apart.
  if (!found.ok()) {
    spdlog::error("Failed to read group task step, err: {}", found.error);
    return {};
  }
  if (found.rows.empty()) return {};
  return database::GroupTaskStepsFromRow(found.rows.front());
}

void logUserAction(const std::string& userId, const UserActionPlan& plan, const UserActionTaskStep& body) {
  logger::AddGroupTasksLog(logUserActionTaskStep, {{"userId", userId},
                                                   {"action", std::string(plan.logAction)},
                                                   {"taskStepId", body.TaskStepId},
                                                   {"groupTaskId", body.GroupTaskId}});
}

}  // namespace

void HandleUserActionTaskStep(const std::string& userId, const UserActionTaskStep& body) {
  std::optional<UserActionPlan> plan = PlanOfUserAction(body.Action);
  if (!plan) {
    spdlog::debug("Ignored the unknown step action {}", body.Action);
    return;
  }
  const bool resume = body.Action == UserActionTaskStepResume;
  // Read before the update below, because the kept results and the task inputs must come from the
  // row as it was.
  structs::GroupTaskSteps stored = storedStep(body.TaskStepId);

  structs::GroupTaskSteps step;
  step.Id = body.TaskStepId;
  step.GroupTasksId = body.GroupTaskId;
  step.CreatorUserId = userId;
  step.Step = body.Step;
  step.Status = plan->stepStatus;
  if (resume) {
    // The accepted step keeps what its run produced.
    step.Inputs = stored.Inputs;
    step.Log = stored.Log;
    step.Files = stored.Files;
    step.StartedAt = stored.StartedAt;
    step.EndedAt = stored.EndedAt;
    logUserAction(userId, *plan, body);
  }
  updateGroupTaskSteps(step);

  // Counted without the 8-bit wrap, so resuming step 255 finishes instead of running step 0.
  const int nextStep = body.Step + plan->nextStepOffset;
  structs::Group group = GetCategoryGroupTaskByCategoryAndGroupId(body.Category, body.GroupId);
  // Steps count from 1: with three tasks, step 3 and an offset of 1 give 4, and 3 < 4 finishes the
  // group task. A group without tasks finishes here for any step from 1 on.
  if (static_cast<int>(group.Tasks.size()) < nextStep) {
    groupTaskFinished(body.GroupTaskId);
    return;
  }
  structs::GroupTasks update;
  update.CurrentTasksStep = static_cast<uint8_t>(nextStep);
  updateGroupTask(body.GroupTaskId, update);

  RunGroupTaskArgs args;
  args.CreatorUserId = userId;
  args.StartType = plan->startType;
  args.GroupTaskId = body.GroupTaskId;
  args.Category = body.Category;
  args.GroupId = body.GroupId;
  args.Step = static_cast<uint8_t>(nextStep);
  args.TaskStepId = body.TaskStepId;
  if (plan->storedInputsAsTaskInputs) args.TaskInputs = stored.Inputs;
  // Resuming was logged above, so this avoids a second entry.
  if (!resume) logUserAction(userId, *plan, body);
  StartRunGroupTask(std::move(args));
}

}  // namespace grouptasks
