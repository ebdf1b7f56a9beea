/*
 * Matches a request for a step against the stored rows and returns the group task, the step and
 * the claim on its run together. The claim is taken first and the rows are read while it is held;
 * a mismatch found later gives nothing back.
 */
#include "workflows/waitingsteps.hpp"

#include <spdlog/spdlog.h>

#include "base/globals.hpp"

namespace workflows {

namespace {

std::nullopt_t ignored(const StepRequest& request, std::string_view why) {
  spdlog::info("Ignored a command for step {} of group task {}: {}", request.step, request.groupTaskId, why);
  return std::nullopt;
}

}  // namespace

std::optional<WaitingStep> WaitingSteps::Claim(const StepRequest& request) const {
  std::optional<RunClaim> claim = runner_.Claim(request.groupTaskId);
  if (!claim) return ignored(request, "a step of it runs or waits to run, or the server is stopping");

  auto groupTask = groupTasks_.FindGroupTask(request.groupTaskId);
  // A failed read and a missing row are told apart: first the result is tested, then the optional
  // inside it.
  if (!groupTask.LogFailure("Failed to read group task")) return std::nullopt;
  if (!*groupTask) return ignored(request, "no such group task");
  if ((*groupTask)->Category != request.category || (*groupTask)->GroupId != request.groupId) {
    return ignored(request, "it belongs to another category or group");
  }
  if ((*groupTask)->Status == base::GroupTasksStatusRunning || (*groupTask)->Status == base::GroupTasksStatusFinished) {
    return ignored(request, "it is running or finished");
  }
  if ((*groupTask)->CurrentTasksStep != request.step) return ignored(request, "it waits at another step");

  auto step = groupTasks_.FindStep(request.taskStepId);
  if (!step.LogFailure("Failed to read group task step")) return std::nullopt;
  // The step id comes from the request, so the row found by it may belong to another group task or
  // step number.
  if (!*step || (*step)->GroupTasksId != request.groupTaskId || (*step)->Step != request.step) {
    return ignored(request, "the step record is not that step of it");
  }
  return WaitingStep{std::move(**groupTask), std::move(**step), std::move(*claim)};
}

}  // namespace workflows
