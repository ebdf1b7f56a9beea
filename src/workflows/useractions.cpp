#include "workflows/useractions.hpp"

#include <spdlog/spdlog.h>

#include "logs/activitylog.hpp"
#include "store/database.hpp"
#include "store/records.hpp"
#include "workflows/definitions.hpp"
#include "workflows/grouptaskrecords.hpp"

namespace workflows {

namespace {

constexpr uint16_t logUserActionTaskStep = 8;

// The stored step, or an empty record when there is none.
records::GroupTaskSteps storedStep(const std::string& taskStepId) {
  store::Result found = store::DB.Query(
      "SELECT " + store::GroupTaskStepsColumns + " FROM group_task_steps WHERE id = ? LIMIT 1", {taskStepId});
  if (!found.ok()) {
    spdlog::error("Failed to read group task step, err: {}", found.error);
    return {};
  }
  if (found.rows.empty()) return {};
  return store::GroupTaskStepsFromRow(found.rows.front());
}

void logUserAction(const std::string& userId, const UserActionPlan& plan, const UserActionTaskStep& body) {
  logs::AddGroupTasksLog(logUserActionTaskStep, {{"userId", userId},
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
  records::GroupTaskSteps stored = storedStep(body.TaskStepId);

  records::GroupTaskSteps step;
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
  records::Group group = GetCategoryGroupTaskByCategoryAndGroupId(body.Category, body.GroupId);
  if (static_cast<int>(group.Tasks.size()) < nextStep) {
    groupTaskFinished(body.GroupTaskId);
    return;
  }
  records::GroupTasks update;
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
  if (!resume) logUserAction(userId, *plan, body);
  StartRunGroupTask(std::move(args));
}

}  // namespace workflows
