/*
 * Builds the table that ties each workflow command number to its permission, its body fields and
 * the function that runs it. Nothing is executed here: the handlers are closures that run later,
 * when a command is dispatched, and they pass the sender and body on to the handler functions or
 * straight to a workflows object. They share the objects reached through the one Workflows
 * argument, so a lock or run made through one command is visible to the others.
 */
#include "hub/workflowcommands.hpp"

#include "base/globals.hpp"
#include "base/permissionids.hpp"
#include "hub/grouptaskadmincommands.hpp"
#include "hub/grouptaskcommands.hpp"
#include "hub/tasklocking.hpp"
#include "hub/useractioncommand.hpp"

namespace hub {

// The returned commands keep references into workflows, so it must outlive them. The local names
// below are themselves references, and a closure capturing one by reference is bound to the object
// behind it, not to this function's stack. Turning one of them into a plain value would leave its
// closures dangling after the return.
std::vector<Command> WorkflowCommands(workflows::Workflows& workflows) {
  workflows::Runner& runner = workflows.runner;
  const logs::ActivityLog& activityLog = workflows.activityLog;
  const workflows::Reload& reload = workflows.reload;
  const workflows::ChangeDetection& changeDetection = workflows.changeDetection;
  const workflows::UserActions& userActions = workflows.userActions;
  const workflows::PythonPackages& packages = workflows.pythonPackages;
  const workflows::WaitingSteps& waitingSteps = workflows.waitingSteps;
  // Looks the category up with the stored group tasks at hand, for commands on a step that is
  // already waiting. Both commands that use it get their own copy of the closure, and the copies
  // refer to the same groupTasks.
  auto storedCategory = [&groupTasks = workflows.groupTasks](const boost::json::object& body) {
    return StoredCategoryOf(groupTasks, body);
  };
  // Designated initializers must follow the declaration order of Command, and a member left out
  // keeps its default. The locking command names no permission; its handler compares the sender
  // with the body instead. The braced list is copied into the vector, so every handler has to be
  // copyable; TaskLocking is, as it holds just references and a size.
  return {
      Command{.cmd = base::ReceivedCmd::StartGroupTasks,
              .permission = base::permission::kStartGroupTask,
              .fields = StartGroupTaskFields,
              .handle = [&runner](const Sender& sender,
                                  const boost::json::object& body) { HandleStartGroupTask(runner, sender, body); }},
      Command{.cmd = base::ReceivedCmd::TaskFailedTryAgainRunTaskStep,
              .permission = base::permission::kStartGroupTask,
              .fields = RunTaskStepAgainFields,
              .handle =
                  [&waitingSteps, &runner, &activityLog](const Sender& sender, const boost::json::object& body) {
                    HandleRunTaskStepAgain(waitingSteps, runner, activityLog, sender, body);
                  },
              .categoryOf = storedCategory},
      Command{.cmd = base::ReceivedCmd::TaskContinueTaskStep,
              .permission = base::permission::kStartGroupTask,
              .fields = ContinueTaskStepFields,
              .handle =
                  [&waitingSteps, &runner, &activityLog](const Sender& sender, const boost::json::object& body) {
                    HandleContinueTaskStep(waitingSteps, runner, activityLog, sender, body);
                  },
              .categoryOf = storedCategory},
      Command{.cmd = base::ReceivedCmd::ReloadGroupTasks,
              .permission = base::permission::kReloadCategory,
              .fields = ReloadGroupTasksFields,
              .handle = [&reload](const Sender& sender,
                                  const boost::json::object& body) { HandleReloadGroupTasks(reload, sender, body); }},
      Command{.cmd = base::ReceivedCmd::TaskLocking,
              .fields = TaskLockingFields,
              .handle = TaskLocking(workflows.stepLocks, workflows.stepInputs, workflows.delivery, workflows.clock),
              .inMemory = true},
      Command{
          .cmd = base::ReceivedCmd::GroupTasksCheckingForCategoryGroupChanges,
          .permission = base::permission::kCheckForCategoryGroupChanges,
          .handle = [&changeDetection](const Sender& sender,
                                       const boost::json::object&) { changeDetection.LookForChanges(sender.userId); }},
      Command{.cmd = base::ReceivedCmd::HandleUserActionTaskStep,
              .permission = base::permission::kReloadCategory,
              .fields = UserActionTaskStepFields,
              .handle =
                  [&userActions](const Sender& sender, const boost::json::object& body) {
                    HandleUserActionTaskStepCommand(userActions, sender, body);
                  }},
      Command{.cmd = base::ReceivedCmd::GroupTasksInstallPythonPackages,
              .permission = base::permission::kInstallGroupPythonPackages,
              .fields = InstallPythonPackagesFields,
              .handle = [&packages](
                            const Sender& sender,
                            const boost::json::object& body) { HandleInstallPythonPackages(packages, sender, body); }},
      Command{.cmd = base::ReceivedCmd::GroupTasksInstallGlobalPythonPackages,
              .permission = base::permission::kInstallGlobalPythonPackages,
              .handle = [&packages](const Sender& sender, const boost::json::object&) {
                // The body is ignored, which is why this command lists no fields; the user id is
                // all that is passed on.
                packages.InstallGlobal(sender.userId);
              }}};
}

}  // namespace hub
