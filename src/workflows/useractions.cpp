/*
 * Carries out a user's decision on a step. A cancel goes straight to the runner, while the other
 * actions look up their plan, claim the waiting step and write its new status. After that the
 * group task is either finished or moved to its next step, with a run started for it. The claim is
 * taken before the first write and handed on to that run, so the order of these calls matters.
 */
#include "workflows/useractions.hpp"

#include <spdlog/spdlog.h>

namespace workflows {

void UserActions::logUserAction(const std::string& userId, std::string_view action,
                                const UserActionTaskStep& body) const {
  activityLog_.Add(logs::GroupTasksEntry::UserActedOnStep, {{"userId", userId},
                                                            {"action", std::string(action)},
                                                            {"taskStepId", body.TaskStepId},
                                                            {"groupTaskId", body.GroupTaskId}});
}

void UserActions::cancel(const std::string& userId, const UserActionTaskStep& body) const {
  // Takes no claim, since the run to be ended is still at work; when the runner refuses, no user
  // action is logged.
  if (!runner_.Cancel(body.GroupTaskId, body.TaskStepId, userId)) {
    spdlog::info("Ignored the cancel of step {} of group task {}: its script does not run", body.Step,
                 body.GroupTaskId);
    return;
  }
  logUserAction(userId, "cancel", body);
}

void UserActions::Handle(const std::string& userId, const UserActionTaskStep& body) const {
  if (body.Action == UserActionTaskStepCancel) {
    cancel(userId, body);
    return;
  }
  // Cancel has returned above, so only values from 4 up are left without a plan.
  std::optional<UserActionPlan> plan = PlanOfUserAction(body.Action);
  if (!plan) {
    spdlog::debug("Ignored the unknown step action {}", body.Action);
    return;
  }
  std::optional<WaitingStep> waiting = waitingSteps_.Claim({.groupTaskId = body.GroupTaskId,
                                                            .category = body.Category,
                                                            .groupId = body.GroupId,
                                                            .step = body.Step,
                                                            .taskStepId = body.TaskStepId});
  if (!waiting) return;
  const bool resume = body.Action == UserActionTaskStepResume;
  const records::GroupTaskSteps& stored = waiting->step;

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
    // Logged before the check for a next step, so a resume that finishes the group task is logged
    // too.
    logUserAction(userId, plan->logAction, body);
  }
  records_.UpdateStep(step);

  // Counted without the 8-bit wrap, so resuming step 255 finishes instead of running step 0.
  const int nextStep = body.Step + plan->nextStepOffset;
  records::Group group = categoryGroups_.Group(body.Category, body.GroupId);
  // Steps count from 1: in a group of 3 tasks, resuming step 2 gives 3 and runs on, while resuming
  // step 3 gives 4 and finishes.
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
  // These inputs come from the row read during the claim, before UpdateStep wrote to it; of the
  // plans, only undo asks for them.
  if (plan->storedInputsAsTaskInputs) args.TaskInputs = stored.Inputs;
  if (!resume) logUserAction(userId, plan->logAction, body);
  runner_.StartRun(std::move(waiting->claim), std::move(args));
}

}  // namespace workflows
