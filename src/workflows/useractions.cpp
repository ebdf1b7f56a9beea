#include "workflows/useractions.hpp"

#include <spdlog/spdlog.h>

namespace workflows {

// The stored step, or an empty record when there is none.
records::GroupTaskSteps UserActions::storedStep(const std::string& taskStepId) const {
  auto found = groupTasks_.FindStep(taskStepId);
  if (!found.LogFailure("Failed to read group task step") || !*found) return {};
  return std::move(**found);
}

void UserActions::logUserAction(const std::string& userId, const UserActionPlan& plan,
                                const UserActionTaskStep& body) const {
  activityLog_.Add(logs::GroupTasksEntry::UserActedOnStep, {{"userId", userId},
                                                            {"action", std::string(plan.logAction)},
                                                            {"taskStepId", body.TaskStepId},
                                                            {"groupTaskId", body.GroupTaskId}});
}

void UserActions::Handle(const std::string& userId, const UserActionTaskStep& body) const {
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
  records_.UpdateStep(step);

  // Counted without the 8-bit wrap, so resuming step 255 finishes instead of running step 0.
  const int nextStep = body.Step + plan->nextStepOffset;
  records::Group group = categoryGroups_.Group(body.Category, body.GroupId);
  if (static_cast<int>(group.Tasks.size()) < nextStep) {
    records_.Finish(body.GroupTaskId);
    return;
  }
  records::GroupTasks update;
  update.CurrentTasksStep = static_cast<uint8_t>(nextStep);
  records_.Update(body.GroupTaskId, update);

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
  runner_.StartRun(std::move(args));
}

}  // namespace workflows
