#include "hub/commandtable.hpp"

#include <algorithm>
#include <array>

#include "accounts/allusers.hpp"
#include "accounts/apikeys.hpp"
#include "accounts/roles.hpp"
#include "accounts/userprofile.hpp"
#include "base/globals.hpp"
#include "devices/scanners.hpp"
#include "hub/grouptaskadmincommands.hpp"
#include "hub/grouptaskcommands.hpp"
#include "hub/tasklocking.hpp"
#include "hub/useractioncommand.hpp"

namespace hub {

namespace {

// Body fields of the administration commands that the hub reads itself.
constexpr std::array<BodyField, 2> userRoleFields = {{{"UserId", FieldType::String}, {"RoleId", FieldType::String}}};
constexpr std::array<BodyField, 1> userIdFields = {{{"UserId", FieldType::String}}};
constexpr std::array<BodyField, 2> userDeactivationFields = {
    {{"UserId", FieldType::String}, {"Deactivation", FieldType::Boolean}}};
constexpr std::array<BodyField, 1> scannerIdFields = {{{"ScannerId", FieldType::String}}};
constexpr std::array<BodyField, 1> apiKeyNameFields = {{{"Name", FieldType::String}}};
constexpr std::array<BodyField, 1> apiKeyIdFields = {{{"Id", FieldType::String}}};
constexpr std::array<BodyField, 1> profileChangesFields = {{{"changes", FieldType::Object}}};
constexpr std::array<BodyField, 2> roleMoveFields = {{{"RoleId", FieldType::String}, {"Direction", FieldType::Number}}};
constexpr std::array<BodyField, 1> roleIdFields = {{{"RoleId", FieldType::String}}};

// A string field that the command's row has already checked.
std::string text(const boost::json::object& body, std::string_view key) {
  return std::string(body.at(key).get_string());
}

// Every dashboard command with the permission the hub checks. A row without a handler is
// permission-checked and then logged as unknown until its handler is built.
const std::array commands = {
    Command{.cmd = base::ReceivedCmdStartGroupTasks,
            .permission = "group_tasks.overview.XY.new_task",
            .fields = StartGroupTaskFields,
            .handle = HandleStartGroupTask},
    Command{.cmd = base::ReceivedCmdTaskFailedTryAgainRunTaskStep,
            .fields = RunTaskStepAgainFields,
            .handle = HandleRunTaskStepAgain},
    Command{.cmd = base::ReceivedCmdTaskContinueTaskStep,
            .fields = ContinueTaskStepFields,
            .handle = HandleContinueTaskStep},
    Command{.cmd = base::ReceivedCmdReloadGroupTasks,
            .permission = "group_tasks.overview.XY.reload_group_config",
            .fields = ReloadGroupTasksFields,
            .handle = HandleReloadGroupTasks},
    Command{.cmd = base::ReceivedCmdTaskLocking, .fields = TaskLockingFields, .handle = HandleTaskLocking},
    Command{.cmd = base::ReceivedCmdUpdateUserProfile,
            .fields = profileChangesFields,
            .handle =
                [](const Sender& sender, const boost::json::object& body) {
                  accounts::UpdateUserProfile(sender.userId, sender.sessionId, body.at("changes").get_object());
                }},
    Command{.cmd = base::ReceivedCmdAdminAreaCreateNewRole,
            .permission = "admin_area.roles.create_new_role",
            .handle = [](const Sender& sender,
                         const boost::json::object&) { accounts::AdminAreaCreateNewRole(sender.userId); }},
    // The role handlers echo parts of their bodies, which are maps: sorted keys.
    Command{.cmd = base::ReceivedCmdAdminAreaUpdateRole,
            .permission = "admin_area.roles.update_role",
            .handle =
                [](const Sender& sender, const boost::json::object& body) {
                  accounts::AdminAreaUpdateRole(sender.userId, sender.sessionId, WithSortedKeys(body).as_object());
                }},
    Command{.cmd = base::ReceivedCmdAdminAreaUpdateRoleSortingOrder,
            .permission = "admin_area.roles.move_role_up_down",
            .fields = roleMoveFields,
            .handle =
                [](const Sender& sender, const boost::json::object& body) {
                  accounts::AdminAreaMoveRoleToSortingOrder(sender.userId, WithSortedKeys(body).as_object());
                }},
    Command{.cmd = base::ReceivedCmdAdminAreaDeleteRole,
            .permission = "admin_area.roles.delete_role",
            .fields = roleIdFields,
            .handle =
                [](const Sender& sender, const boost::json::object& body) {
                  accounts::AdminAreaDeleteRole(sender.userId, WithSortedKeys(body).as_object());
                }},
    Command{.cmd = base::ReceivedCmdAllUsersUpdateUserRole,
            .permission = "all_users.action.change_role",
            .fields = userRoleFields,
            .handle =
                [](const Sender& sender, const boost::json::object& body) {
                  accounts::UpdateUserRole(sender.userId, text(body, "UserId"), text(body, "RoleId"));
                }},
    Command{.cmd = base::ReceivedCmdAllUsersCreateNewUser,
            .permission = "all_users.create_new_user",
            .handle =
                [](const Sender& sender, const boost::json::object& body) {
                  accounts::AllUsersCreateNewUser(sender.userId, sender.sessionId, body);
                }},
    Command{.cmd = base::ReceivedCmdAllUsersDeleteUser,
            .permission = "all_users.action.delete_user",
            .fields = userIdFields,
            .handle =
                [](const Sender& sender, const boost::json::object& body) {
                  accounts::AllUsersDeleteUser(sender.userId, text(body, "UserId"));
                }},
    Command{.cmd = base::ReceivedCmdAllUsersUserDeactivation,
            .permission = "all_users.action.user_deactivation",
            .fields = userDeactivationFields,
            .handle =
                [](const Sender& sender, const boost::json::object& body) {
                  accounts::AllUsersUserDeactivation(sender.userId, text(body, "UserId"),
                                                     body.at("Deactivation").get_bool());
                }},
    Command{.cmd = base::ReceivedCmdScannersUseScanners,
            .permission = "scanner.use_scanners",
            .fields = scannerIdFields,
            .handle =
                [](const Sender& sender, const boost::json::object& body) {
                  devices::ScannersUpdateScannerUsedByUserId(sender.userId, text(body, "ScannerId"));
                }},
    Command{.cmd = base::ReceivedCmdScannersDisconnectScanner,
            .permission = "scanner.use_scanners",
            .fields = scannerIdFields,
            .handle =
                [](const Sender&, const boost::json::object& body) {
                  devices::ScannersUpdateScannerUsedByUserId("", text(body, "ScannerId"));
                }},
    Command{.cmd = base::ReceivedCmdGroupTasksCheckingForCategoryGroupChanges,
            .permission = "group_tasks.checking_for_category_group_changes",
            .handle = HandleCheckingForCategoryGroupChanges},
    Command{.cmd = base::ReceivedCmdHandleUserActionTaskStep,
            .permission = "group_tasks.overview.XY.reload_group_config",
            .fields = UserActionTaskStepFields,
            .handle = HandleUserActionTaskStepCommand},
    Command{.cmd = base::ReceivedCmdCreateNewUserApiKey,
            .fields = apiKeyNameFields,
            .handle =
                [](const Sender& sender, const boost::json::object& body) {
                  accounts::CreateNewUserApiKey(sender.userId, text(body, "Name"));
                }},
    Command{
        .cmd = base::ReceivedCmdDeleteUserApiKey,
        .fields = apiKeyIdFields,
        .handle = [](const Sender& sender,
                     const boost::json::object& body) { accounts::DeleteUserApiKey(sender.userId, text(body, "Id")); }},
    Command{.cmd = base::ReceivedCmdGroupTasksInstallPythonPackages,
            .permission = "group_tasks.overview.XY.install_python_packages",
            .fields = InstallPythonPackagesFields,
            .handle = HandleInstallPythonPackages},
    Command{.cmd = base::ReceivedCmdGroupTasksInstallGlobalPythonPackages,
            .permission = "group_tasks.install_global_python_packages",
            .handle = HandleInstallGlobalPythonPackages},
};

}  // namespace

const Command* FindCommand(int64_t cmd) {
  auto found = std::ranges::find(commands, cmd, &Command::cmd);
  return found == commands.end() ? nullptr : &*found;
}

}  // namespace hub
