#include "socketserver/commandtable.hpp"

#include <algorithm>
#include <array>

#include "modules/utils/globals.hpp"
#include "socketserver/tasklocking.hpp"

namespace socketserver {

namespace {

// Every dashboard command with the permission the hub checks. A row without a handler is
// permission-checked and then logged as unknown until its handler is built.
const std::array commands = {
    Command{.cmd = utils::ReceivedCmdStartGroupTasks, .permission = "group_tasks.overview.XY.new_task"},
    Command{.cmd = utils::ReceivedCmdTaskFailedTryAgainRunTaskStep},
    Command{.cmd = utils::ReceivedCmdTaskContinueTaskStep},
    Command{.cmd = utils::ReceivedCmdReloadGroupTasks, .permission = "group_tasks.overview.XY.reload_group_config"},
    Command{.cmd = utils::ReceivedCmdTaskLocking, .fields = TaskLockingFields, .handle = HandleTaskLocking},
    Command{.cmd = utils::ReceivedCmdUpdateUserProfile},
    Command{.cmd = utils::ReceivedCmdAdminAreaCreateNewRole, .permission = "admin_area.roles.create_new_role"},
    Command{.cmd = utils::ReceivedCmdAdminAreaUpdateRole, .permission = "admin_area.roles.update_role"},
    Command{.cmd = utils::ReceivedCmdAdminAreaUpdateRoleSortingOrder, .permission = "admin_area.roles.move_role_up_down"},
    Command{.cmd = utils::ReceivedCmdAdminAreaDeleteRole, .permission = "admin_area.roles.delete_role"},
    Command{.cmd = utils::ReceivedCmdAllUsersUpdateUserRole, .permission = "all_users.action.change_role"},
    Command{.cmd = utils::ReceivedCmdAllUsersCreateNewUser, .permission = "all_users.create_new_user"},
    Command{.cmd = utils::ReceivedCmdAllUsersDeleteUser, .permission = "all_users.action.delete_user"},
    Command{.cmd = utils::ReceivedCmdAllUsersUserDeactivation, .permission = "all_users.action.user_deactivation"},
    Command{.cmd = utils::ReceivedCmdScannersUseScanners, .permission = "scanner.use_scanners"},
    Command{.cmd = utils::ReceivedCmdScannersDisconnectScanner, .permission = "scanner.use_scanners"},
    Command{.cmd = utils::ReceivedCmdGroupTasksCheckingForCategoryGroupChanges, .permission = "group_tasks.checking_for_category_group_changes"},
    Command{.cmd = utils::ReceivedCmdHandleUserActionTaskStep, .permission = "group_tasks.overview.XY.reload_group_config"},
    Command{.cmd = utils::ReceivedCmdCreateNewUserApiKey},
    Command{.cmd = utils::ReceivedCmdDeleteUserApiKey},
    Command{.cmd = utils::ReceivedCmdGroupTasksInstallPythonPackages, .permission = "group_tasks.overview.XY.install_python_packages"},
    Command{.cmd = utils::ReceivedCmdGroupTasksInstallGlobalPythonPackages, .permission = "group_tasks.install_global_python_packages"},
};

}  // namespace

const Command* FindCommand(int64_t cmd) {
  auto found = std::ranges::find(commands, cmd, &Command::cmd);
  return found == commands.end() ? nullptr : &*found;
}

}  // namespace socketserver
