/*
 * Maps command numbers to a permission, the expected body fields and the handler that carries the
 * command out. FindCommand looks a number up, and the hub passes the row to RunCommand, which
 * reports it as handled, unhandled, refused or malformed. Handlers read their fields without
 * checking them again, so a row's field list is a precondition of its handler. Where a handler
 * here passes on an acting user, that is the sender; the targets come from the body.
 */
#include "socketserver/commandtable.hpp"

#include <algorithm>
#include <array>

#include "modules/utils/globals.hpp"
#include "socketclients/allusers.hpp"
#include "socketclients/apikeys.hpp"
#include "socketclients/roles.hpp"
#include "socketclients/scanners.hpp"
#include "socketclients/userprofile.hpp"
#include "socketserver/grouptaskadmincommands.hpp"
#include "socketserver/grouptaskcommands.hpp"
#include "socketserver/tasklocking.hpp"
#include "socketserver/useractioncommand.hpp"

namespace socketserver {

namespace {

// Body fields of the administration commands that the hub reads itself.
constexpr std::array<BodyField, 2> userRoleFields = {{{"UserId", FieldType::String}, {"RoleId", FieldType::String}}};
constexpr std::array<BodyField, 1> userIdFields = {{{"UserId", FieldType::String}}};
// Deactivation has to be a JSON boolean, because the handler reads it with get_bool, which
// converts nothing: neither the number 1 nor the text "true" would do.
constexpr std::array<BodyField, 2> userDeactivationFields = {
    {{"UserId", FieldType::String}, {"Deactivation", FieldType::Boolean}}};
// Shared by the rows for using and for disconnecting a scanner, so a field added here is expected
// of both commands.
constexpr std::array<BodyField, 1> scannerIdFields = {{{"ScannerId", FieldType::String}}};
constexpr std::array<BodyField, 1> apiKeyNameFields = {{{"Name", FieldType::String}}};
constexpr std::array<BodyField, 1> apiKeyIdFields = {{{"Id", FieldType::String}}};
// Only the outer field is declared; the entries inside changes are left to UpdateUserProfile.
constexpr std::array<BodyField, 1> profileChangesFields = {{{"changes", FieldType::Object}}};
// The list covers presence and type only. Which values of Direction mean something is for
// AdminAreaMoveRoleToSortingOrder to decide.
constexpr std::array<BodyField, 2> roleMoveFields = {{{"RoleId", FieldType::String}, {"Direction", FieldType::Number}}};
constexpr std::array<BodyField, 1> roleIdFields = {{{"RoleId", FieldType::String}}};

// A string field that the command's row has already checked.
std::string text(const boost::json::object& body, std::string_view key) {
  // at throws for a missing key, while get_string expects a string and does not check the kind the
  // way as_string does. Use this only for keys that the row lists as FieldType::String.
  return std::string(body.at(key).get_string());
}

// Every dashboard command with the permission the hub checks. A row without a handler is
// permission-checked and then logged as unknown until its handler is built.
const std::array commands = {
    Command{.cmd = utils::ReceivedCmdStartGroupTasks,
            .permission = "group_tasks.overview.XY.new_task",
            .fields = StartGroupTaskFields,
            .handle = HandleStartGroupTask},
    Command{.cmd = utils::ReceivedCmdTaskFailedTryAgainRunTaskStep,
            .fields = RunTaskStepAgainFields,
            .handle = HandleRunTaskStepAgain},
    Command{.cmd = utils::ReceivedCmdTaskContinueTaskStep,
            .fields = ContinueTaskStepFields,
            .handle = HandleContinueTaskStep},
    Command{.cmd = utils::ReceivedCmdReloadGroupTasks,
            .permission = "group_tasks.overview.XY.reload_group_config",
            .fields = ReloadGroupTasksFields,
            .handle = HandleReloadGroupTasks},
    Command{.cmd = utils::ReceivedCmdTaskLocking, .fields = TaskLockingFields, .handle = HandleTaskLocking},
    Command{.cmd = utils::ReceivedCmdUpdateUserProfile,
            .fields = profileChangesFields,
            .handle = [](const Sender& sender, const boost::json::object& body) {
              // get_object needs an object, which profileChangesFields asks for. The callee gets
              // the inner object only, not the body around it.
              socketclients::UpdateUserProfile(sender.userId, sender.sessionId, body.at("changes").get_object());
            }},
    Command{.cmd = utils::ReceivedCmdAdminAreaCreateNewRole,
            .permission = "admin_area.roles.create_new_role",
            .handle = [](const Sender& sender, const boost::json::object&) {
              // Nothing is taken from the message: the body parameter is unnamed and only the
              // sender's id is passed on.
              socketclients::AdminAreaCreateNewRole(sender.userId);
            }},
    // The role handlers echo parts of their bodies, which are maps: sorted keys.
    Command{.cmd = utils::ReceivedCmdAdminAreaUpdateRole,
            .permission = "admin_area.roles.update_role",
            .handle = [](const Sender& sender, const boost::json::object& body) {
              // The row names no fields, so the body goes on whole for AdminAreaUpdateRole to
              // interpret. as_object throws if the sorted value is not an object; the hub's loop
              // catches that, logs it and carries on.
              socketclients::AdminAreaUpdateRole(sender.userId, sender.sessionId, WithSortedKeys(body).as_object());
            }},
    Command{.cmd = utils::ReceivedCmdAdminAreaUpdateRoleSortingOrder,
            .permission = "admin_area.roles.move_role_up_down",
            .fields = roleMoveFields,
            .handle = [](const Sender& sender, const boost::json::object& body) {
              // For example, a body {"RoleId": "r1", "Direction": 1} goes on as {"Direction": 1,
              // "RoleId": "r1"}.
              socketclients::AdminAreaMoveRoleToSortingOrder(sender.userId, WithSortedKeys(body).as_object());
            }},
    Command{.cmd = utils::ReceivedCmdAdminAreaDeleteRole,
            .permission = "admin_area.roles.delete_role",
            .fields = roleIdFields,
            .handle = [](const Sender& sender, const boost::json::object& body) {
              socketclients::AdminAreaDeleteRole(sender.userId, WithSortedKeys(body).as_object());
            }},
    Command{.cmd = utils::ReceivedCmdAllUsersUpdateUserRole,
            .permission = "all_users.action.change_role",
            .fields = userRoleFields,
            .handle = [](const Sender& sender, const boost::json::object& body) {
              // Two users are involved: the sender acts, and UserId names the one whose role
              // changes. The arguments are all strings, so the compiler does not notice if they
              // are swapped.
              socketclients::UpdateUserRole(sender.userId, text(body, "UserId"), text(body, "RoleId"));
            }},
    Command{.cmd = utils::ReceivedCmdAllUsersCreateNewUser,
            .permission = "all_users.create_new_user",
            .handle = [](const Sender& sender, const boost::json::object& body) {
              // This body is passed on as received, without WithSortedKeys. The row declares no
              // fields, so reading them is up to AllUsersCreateNewUser.
              socketclients::AllUsersCreateNewUser(sender.userId, sender.sessionId, body);
            }},
    Command{.cmd = utils::ReceivedCmdAllUsersDeleteUser,
            .permission = "all_users.action.delete_user",
            .fields = userIdFields,
            .handle = [](const Sender& sender, const boost::json::object& body) {
              socketclients::AllUsersDeleteUser(sender.userId, text(body, "UserId"));
            }},
    Command{.cmd = utils::ReceivedCmdAllUsersUserDeactivation,
            .permission = "all_users.action.user_deactivation",
            .fields = userDeactivationFields,
            .handle = [](const Sender& sender, const boost::json::object& body) {
              // The flag is passed on as it came, true or false, so this one command covers both
              // directions.
              socketclients::AllUsersUserDeactivation(sender.userId, text(body, "UserId"),
                                                      body.at("Deactivation").get_bool());
            }},
    Command{.cmd = utils::ReceivedCmdScannersUseScanners,
            .permission = "scanner.use_scanners",
            .fields = scannerIdFields,
            .handle = [](const Sender& sender, const boost::json::object& body) {
              // The user id is the sender's and not a body field, so a dashboard takes a scanner
              // in its own user's name only.
              socketclients::ScannersUpdateScannerUsedByUserId(sender.userId, text(body, "ScannerId"));
            }},
    Command{.cmd = utils::ReceivedCmdScannersDisconnectScanner,
            .permission = "scanner.use_scanners",
            .fields = scannerIdFields,
            .handle = [](const Sender&, const boost::json::object& body) {
              // The same update as in the row above, but without the sender, whose parameter is
              // therefore unnamed: the scanner is picked by ScannerId alone.
              socketclients::ScannersUpdateScannerUsedByUserId("", text(body, "ScannerId"));
            }},
    Command{.cmd = utils::ReceivedCmdGroupTasksCheckingForCategoryGroupChanges,
            .permission = "group_tasks.checking_for_category_group_changes",
            .handle = HandleCheckingForCategoryGroupChanges},
    Command{.cmd = utils::ReceivedCmdHandleUserActionTaskStep,
            .permission = "group_tasks.overview.XY.reload_group_config",
            .fields = UserActionTaskStepFields,
            .handle = HandleUserActionTaskStepCommand},
    Command{.cmd = utils::ReceivedCmdCreateNewUserApiKey,
            .fields = apiKeyNameFields,
            .handle = [](const Sender& sender, const boost::json::object& body) {
              socketclients::CreateNewUserApiKey(sender.userId, text(body, "Name"));
            }},
    Command{.cmd = utils::ReceivedCmdDeleteUserApiKey,
            .fields = apiKeyIdFields,
            .handle = [](const Sender& sender, const boost::json::object& body) {
              // The key id comes from the message and the user id from the connection, so the
              // callee can limit the deletion to the sender's own keys.
              socketclients::DeleteUserApiKey(sender.userId, text(body, "Id"));
            }},
    Command{.cmd = utils::ReceivedCmdGroupTasksInstallPythonPackages,
            .permission = "group_tasks.overview.XY.install_python_packages",
            .fields = InstallPythonPackagesFields,
            .handle = HandleInstallPythonPackages},
    Command{.cmd = utils::ReceivedCmdGroupTasksInstallGlobalPythonPackages,
            .permission = "group_tasks.install_global_python_packages",
            .handle = HandleInstallGlobalPythonPackages},
};

}  // namespace

// Gives the row for a command number, or nullptr when the table has none, which the hub logs as an
// unknown message. The pointer leads into a namespace-scope constant: it stays valid while the
// program runs, and the caller does not own it.
const Command* FindCommand(int64_t cmd) {
  // A linear search that compares the cmd member through the projection. The order of the rows
  // matters only if two share a number: the first one wins and the other is not reached.
  auto found = std::ranges::find(commands, cmd, &Command::cmd);
  // An iterator of std::array need not be a plain pointer, so &* makes one.
  return found == commands.end() ? nullptr : &*found;
}

}  // namespace socketserver
