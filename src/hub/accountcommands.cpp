/*
 * Builds the hub's command entries for profiles, roles, users and API keys. An entry joins a
 * command code to a handler and, where needed, a permission and the body fields it expects. The
 * handlers do no work of their own: they take values from the body and call one of the four
 * objects passed in, with the sender's user id as first argument.
 */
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
// Keep the names and types in these lists in step with the handlers below, which read the same
// keys by literal text.
constexpr std::array<BodyField, 1> userIdFields = {{{"UserId", FieldType::String}}};
constexpr std::array<BodyField, 2> userDeactivationFields = {
    {{"UserId", FieldType::String}, {"Deactivation", FieldType::Boolean}}};
constexpr std::array<BodyField, 1> apiKeyNameFields = {{{"Name", FieldType::String}}};
constexpr std::array<BodyField, 1> apiKeyIdFields = {{{"Id", FieldType::String}}};
// This key is written in lower case, unlike the others, and the handler looks it up with exactly
// this spelling.
constexpr std::array<BodyField, 1> profileChangesFields = {{{"changes", FieldType::Object}}};
// The array size must equal the number of entries: a larger one would compile and add
// value-initialized fields at the end.
constexpr std::array<BodyField, 2> roleMoveFields = {{{"RoleId", FieldType::String}, {"Direction", FieldType::Number}}};
constexpr std::array<BodyField, 1> roleIdFields = {{{"RoleId", FieldType::String}}};

}  // namespace

// The handlers capture these four objects by reference, so each must outlive the returned commands
// and every copy of them.
std::vector<Command> AccountCommands(const accounts::Profile& profile, const accounts::RoleAdministration& roles,
                                     const accounts::UserAdministration& users, const accounts::ApiKeys& apiKeys) {
  // Designated initializers must follow the order in which Command declares its members: cmd,
  // permission, fields, handle. A member left out takes its default. The profile and API key
  // entries name no permission and act with the sender's own user id.
  return {
      Command{.cmd = base::ReceivedCmd::UpdateUserProfile,
              .fields = profileChangesFields,
              .handle =
                  [&profile](const Sender& sender, const boost::json::object& body) {
                    // get_object does not check the type, so "changes" must already be known to be
                    // an object; the Object type in profileChangesFields states that need. at
                    // throws when the key is absent.
                    profile.Update(sender.userId, sender.sessionId, body.at("changes").get_object());
                  }},
      Command{.cmd = base::ReceivedCmd::AdminAreaCreateNewRole,
              .permission = base::permission::kCreateRole,
              .handle = [&roles](const Sender& sender, const boost::json::object&) { roles.Create(sender.userId); }},
      // The role handlers echo parts of their bodies, which are maps: sorted keys.
      Command{.cmd = base::ReceivedCmd::AdminAreaUpdateRole,
              .permission = base::permission::kUpdateRole,
              .handle =
                  [&roles](const Sender& sender, const boost::json::object& body) {
                    // This entry lists no fields, so judging the content of the body is left to
                    // Update. The sorted copy lasts only for this call.
                    roles.Update(sender.userId, sender.sessionId, WithSortedKeys(body).as_object());
                  }},
      Command{.cmd = base::ReceivedCmd::AdminAreaUpdateRoleSortingOrder,
              .permission = base::permission::kMoveRole,
              .fields = roleMoveFields,
              .handle =
                  [&roles](const Sender& sender, const boost::json::object& body) {
                    // The whole body is passed on, not just the two listed fields. Sorting puts
                    // "Direction" before "RoleId", whatever order the client sent.
                    roles.Move(sender.userId, WithSortedKeys(body).as_object());
                  }},
      Command{.cmd = base::ReceivedCmd::AdminAreaDeleteRole,
              .permission = base::permission::kDeleteRole,
              .fields = roleIdFields,
              .handle =
                  [&roles](const Sender& sender, const boost::json::object& body) {
                    // Unlike Update, Delete gets no session id, only the acting user and the
                    // sorted body.
                    roles.Delete(sender.userId, WithSortedKeys(body).as_object());
                  }},
      Command{.cmd = base::ReceivedCmd::AllUsersUpdateUserRole,
              .permission = base::permission::kChangeUserRole,
              .fields = userRoleFields,
              .handle =
                  [&users](const Sender& sender, const boost::json::object& body) {
                    // sender.userId is the one who acts, while the "UserId" of the body is the one
                    // whose role changes. Both body values come from StringField, so swapping them
                    // would still compile.
                    users.ChangeRole(sender.userId, StringField(body, "UserId"), StringField(body, "RoleId"));
                  }},
      Command{
          .cmd = base::ReceivedCmd::AllUsersCreateNewUser,
          .permission = base::permission::kCreateUser,
          .handle = [&users](const Sender& sender,
                             const boost::json::object& body) { users.Create(sender.userId, sender.sessionId, body); }},
      Command{.cmd = base::ReceivedCmd::AllUsersDeleteUser,
              .permission = base::permission::kDeleteUser,
              .fields = userIdFields,
              .handle =
                  [&users](const Sender& sender, const boost::json::object& body) {
                    // The acting user comes first and the user to delete second; mixing them up
                    // would aim the deletion at the sender.
                    users.Delete(sender.userId, StringField(body, "UserId"));
                  }},
      Command{.cmd = base::ReceivedCmd::AllUsersUserDeactivation,
              .permission = base::permission::kDeactivateUser,
              .fields = userDeactivationFields,
              .handle =
                  [&users](const Sender& sender, const boost::json::object& body) {
                    // get_bool does not check the type either, so this call needs the Boolean type
                    // listed in userDeactivationFields. The flag is passed on as sent, so one
                    // command serves both true and false.
                    users.SetDeactivation(sender.userId, StringField(body, "UserId"),
                                          body.at("Deactivation").get_bool());
                  }},
      Command{.cmd = base::ReceivedCmd::CreateNewUserApiKey,
              .fields = apiKeyNameFields,
              .handle =
                  [&apiKeys](const Sender& sender, const boost::json::object& body) {
                    // The user id comes from the sender and not from the body, so a client cannot
                    // name another user here.
                    apiKeys.Create(sender.userId, StringField(body, "Name"));
                  }},
      Command{.cmd = base::ReceivedCmd::DeleteUserApiKey,
              .fields = apiKeyIdFields,
              .handle = [&apiKeys](const Sender& sender, const boost::json::object& body) {
                // The sender's id goes along with the key id so that Delete can tell who is
                // asking; this entry itself does not compare the key with its user.
                apiKeys.Delete(sender.userId, StringField(body, "Id"));
              }}};
}

}  // namespace hub
