#include "hub/accountcommands.hpp"

#include <array>

#include "accounts/allusers.hpp"
#include "accounts/apikeys.hpp"
#include "accounts/roles.hpp"
#include "accounts/userprofile.hpp"
#include "base/globals.hpp"
#include "base/permissionids.hpp"
#include "hub/bodyfields.hpp"

namespace hub {

namespace {

// Body fields of the administration commands that the hub reads itself.
constexpr std::array<BodyField, 2> userRoleFields = {{{"UserId", FieldType::String}, {"RoleId", FieldType::String}}};
constexpr std::array<BodyField, 1> userIdFields = {{{"UserId", FieldType::String}}};
constexpr std::array<BodyField, 2> userDeactivationFields = {
    {{"UserId", FieldType::String}, {"Deactivation", FieldType::Boolean}}};
constexpr std::array<BodyField, 1> apiKeyNameFields = {{{"Name", FieldType::String}}};
constexpr std::array<BodyField, 1> apiKeyIdFields = {{{"Id", FieldType::String}}};
constexpr std::array<BodyField, 1> profileChangesFields = {{{"changes", FieldType::Object}}};
constexpr std::array<BodyField, 2> roleMoveFields = {{{"RoleId", FieldType::String}, {"Direction", FieldType::Number}}};
constexpr std::array<BodyField, 1> roleIdFields = {{{"RoleId", FieldType::String}}};

}  // namespace

std::vector<Command> AccountCommands() {
  return {
      Command{.cmd = base::ReceivedCmd::UpdateUserProfile,
              .fields = profileChangesFields,
              .handle =
                  [](const Sender& sender, const boost::json::object& body) {
                    accounts::UpdateUserProfile(sender.userId, sender.sessionId, body.at("changes").get_object());
                  }},
      Command{.cmd = base::ReceivedCmd::AdminAreaCreateNewRole,
              .permission = base::permission::kCreateRole,
              .handle = [](const Sender& sender,
                           const boost::json::object&) { accounts::AdminAreaCreateNewRole(sender.userId); }},
      // The role handlers echo parts of their bodies, which are maps: sorted keys.
      Command{.cmd = base::ReceivedCmd::AdminAreaUpdateRole,
              .permission = base::permission::kUpdateRole,
              .handle =
                  [](const Sender& sender, const boost::json::object& body) {
                    accounts::AdminAreaUpdateRole(sender.userId, sender.sessionId, WithSortedKeys(body).as_object());
                  }},
      Command{.cmd = base::ReceivedCmd::AdminAreaUpdateRoleSortingOrder,
              .permission = base::permission::kMoveRole,
              .fields = roleMoveFields,
              .handle =
                  [](const Sender& sender, const boost::json::object& body) {
                    accounts::AdminAreaMoveRoleToSortingOrder(sender.userId, WithSortedKeys(body).as_object());
                  }},
      Command{.cmd = base::ReceivedCmd::AdminAreaDeleteRole,
              .permission = base::permission::kDeleteRole,
              .fields = roleIdFields,
              .handle =
                  [](const Sender& sender, const boost::json::object& body) {
                    accounts::AdminAreaDeleteRole(sender.userId, WithSortedKeys(body).as_object());
                  }},
      Command{.cmd = base::ReceivedCmd::AllUsersUpdateUserRole,
              .permission = base::permission::kChangeUserRole,
              .fields = userRoleFields,
              .handle =
                  [](const Sender& sender, const boost::json::object& body) {
                    accounts::UpdateUserRole(sender.userId, StringField(body, "UserId"), StringField(body, "RoleId"));
                  }},
      Command{.cmd = base::ReceivedCmd::AllUsersCreateNewUser,
              .permission = base::permission::kCreateUser,
              .handle =
                  [](const Sender& sender, const boost::json::object& body) {
                    accounts::AllUsersCreateNewUser(sender.userId, sender.sessionId, body);
                  }},
      Command{.cmd = base::ReceivedCmd::AllUsersDeleteUser,
              .permission = base::permission::kDeleteUser,
              .fields = userIdFields,
              .handle =
                  [](const Sender& sender, const boost::json::object& body) {
                    accounts::AllUsersDeleteUser(sender.userId, StringField(body, "UserId"));
                  }},
      Command{.cmd = base::ReceivedCmd::AllUsersUserDeactivation,
              .permission = base::permission::kDeactivateUser,
              .fields = userDeactivationFields,
              .handle =
                  [](const Sender& sender, const boost::json::object& body) {
                    accounts::AllUsersUserDeactivation(sender.userId, StringField(body, "UserId"),
                                                       body.at("Deactivation").get_bool());
                  }},
      Command{.cmd = base::ReceivedCmd::CreateNewUserApiKey,
              .fields = apiKeyNameFields,
              .handle =
                  [](const Sender& sender, const boost::json::object& body) {
                    accounts::CreateNewUserApiKey(sender.userId, StringField(body, "Name"));
                  }},
      Command{.cmd = base::ReceivedCmd::DeleteUserApiKey,
              .fields = apiKeyIdFields,
              .handle = [](const Sender& sender, const boost::json::object& body) {
                accounts::DeleteUserApiKey(sender.userId, StringField(body, "Id"));
              }}};
}

}  // namespace hub
