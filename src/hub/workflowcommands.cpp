#include "hub/workflowcommands.hpp"

#include "base/globals.hpp"
#include "base/permissionids.hpp"
#include "hub/grouptaskadmincommands.hpp"
#include "hub/grouptaskcommands.hpp"
#include "hub/tasklocking.hpp"
#include "hub/useractioncommand.hpp"

namespace hub {

std::vector<Command> WorkflowCommands() {
  return {Command{.cmd = base::ReceivedCmd::StartGroupTasks,
                  .permission = base::permission::kStartGroupTask,
                  .fields = StartGroupTaskFields,
                  .handle = HandleStartGroupTask},
          Command{.cmd = base::ReceivedCmd::TaskFailedTryAgainRunTaskStep,
                  .fields = RunTaskStepAgainFields,
                  .handle = HandleRunTaskStepAgain},
          Command{.cmd = base::ReceivedCmd::TaskContinueTaskStep,
                  .fields = ContinueTaskStepFields,
                  .handle = HandleContinueTaskStep},
          Command{.cmd = base::ReceivedCmd::ReloadGroupTasks,
                  .permission = base::permission::kReloadCategory,
                  .fields = ReloadGroupTasksFields,
                  .handle = HandleReloadGroupTasks},
          Command{.cmd = base::ReceivedCmd::TaskLocking, .fields = TaskLockingFields, .handle = HandleTaskLocking},
          Command{.cmd = base::ReceivedCmd::GroupTasksCheckingForCategoryGroupChanges,
                  .permission = base::permission::kCheckForCategoryGroupChanges,
                  .handle = HandleCheckingForCategoryGroupChanges},
          Command{.cmd = base::ReceivedCmd::HandleUserActionTaskStep,
                  .permission = base::permission::kReloadCategory,
                  .fields = UserActionTaskStepFields,
                  .handle = HandleUserActionTaskStepCommand},
          Command{.cmd = base::ReceivedCmd::GroupTasksInstallPythonPackages,
                  .permission = base::permission::kInstallGroupPythonPackages,
                  .fields = InstallPythonPackagesFields,
                  .handle = HandleInstallPythonPackages},
          Command{.cmd = base::ReceivedCmd::GroupTasksInstallGlobalPythonPackages,
                  .permission = base::permission::kInstallGlobalPythonPackages,
                  .handle = HandleInstallGlobalPythonPackages}};
}

}  // namespace hub
