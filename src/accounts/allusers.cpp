/*
 * Carries out account changes for an acting user: creating and deleting users, changing their role
 * and switching their deactivation. Each operation writes to the store first and stops if that
 * fails, so clients and the system log hear only of changes that were stored. After the write come
 * the side effects, such as closing connections, then the messages to clients and last the log
 * entry. Create() also checks the request body before it writes.
 */
#include "accounts/allusers.hpp"

#include <spdlog/spdlog.h>

#include <array>
#include <boost/json.hpp>
#include <filesystem>
#include <optional>

#include "accounts/textlength.hpp"
#include "base/globals.hpp"
#include "base/utils.hpp"
#include "logs/console.hpp"
#include "platform/crypto/hashing.hpp"
#include "platform/crypto/random.hpp"
#include "platform/files/files.hpp"
#include "realtime/jsonlists.hpp"

namespace accounts {

namespace {

// The cost is an exponent: 10 means 2^10 = 1024 rounds, and each step up doubles the time a hash
// takes.
constexpr int bcryptCost = 10;

}  // namespace

std::variant<NewUserRequest, NewUserBodyFault> ReadNewUserRequest(const boost::json::object& body) {
  NewUserRequest request;
  const std::array<std::pair<std::string_view, std::string*>, 4> fields = {{
      {"Username", &request.Username},
      {"Email", &request.Email},
      {"Password", &request.Password},
      {"RoleId", &request.RoleId},
  }};
  // A wrong type doesn't end the loop, because a missing field further on takes precedence: a body
  // holding just a numeric Username gives MissingField, as Email is absent.
  bool wrongType = false;
  for (const auto& [name, target] : fields) {
    const boost::json::value* value = body.if_contains(name);
    // A null counts as missing, while an empty text is accepted here.
    if (!value || value->is_null()) return NewUserBodyFault::MissingField;
    if (const boost::json::string* text = value->if_string())
      target->assign(text->data(), text->size());
    else
      wrongType = true;
  }
  if (wrongType) return NewUserBodyFault::WrongType;
  return request;
}

bool IsUsernameLengthValid(std::string_view username) {
  return isValueLenValid(username, base::MinUsername, base::MaxUsername);
}

// Works on a copy, so the caller's body stays whole while the password is kept out of the log
// line.
boost::json::object NewUserBodyForLog(const boost::json::object& body) {
  boost::json::object shown = body;
  shown.erase("Password");
  return shown;
}

// This body is broadcast, so it leaves out the email and the password. A new account starts
// offline and active.
boost::json::object NewUserCreatedBody(const std::string& id, const NewUserRequest& request) {
  return {{"Id", id},
          {"Username", request.Username},
          {"RoleId", request.RoleId},
          {"ConnectionStatus", base::ConnectionStateOffline},
          {"Deactivated", false}};
}

// Empty when the question failed (logged).
std::optional<bool> UserAdministration::isAvailable(const store::Outcome<bool>& taken) const {
  // Callers have to tell three answers apart: empty ends the request without a reply, false leads
  // to a refusal, true lets it go on.
  if (!taken.LogFailure("Failed to look up users for a new account")) return std::nullopt;
  return !*taken;
}

// Uses the same command that announces a new user, but with Result as the only field, and goes to
// the asking session alone.
void UserAdministration::sendRefusal(const std::string& sessionId, uint8_t result) const {
  delivery_.SendMessageOnlyToSessionId(
      sessionId, {base::SentCmd::AllUsersNewUserCreated, boost::json::object{{"Result", result}}});
}

void UserAdministration::removeAvatarFile(const std::string& avatar) const {
  // Only a name of a file inside the avatar folder is ever turned into a path.
  if (!files::IsSingleName(avatar)) return;
  std::error_code ignored;  // a picture that is already gone is no failure
  std::filesystem::remove(avatarFolder_ + avatar, ignored);
}

// Frees the scanner the user had in use; its id, or empty text when there was none.
std::string UserAdministration::releaseScannerOf(const std::string& userId) const {
  auto found = scanners_.ScannerUsedBy(userId);
  // The outer value tells whether the lookup worked, the inner one whether a scanner was found;
  // without either there is nothing to release.
  if (!found.ok() || !*found) return {};
  const std::string scannerId = **found;
  if (!scanners_.SetUser(scannerId, "").LogFailure("Failed to release the scanner of a deleted user")) return {};
  return scannerId;
}

void UserAdministration::ChangeRole(const std::string& actingUserId, const std::string& targetUserId,
                                    const std::string& roleId) const {
  if (!users_.SetRole(targetUserId, roleId, clock_.Now()).LogFailure("Failed to update the role of a user")) return;
  // The user concerned gets the permissions of the new role along with it. The broadcast below
  // leaves that user out and tells the others the role only.
  delivery_.SendMessageToUser(
      targetUserId, "",
      {base::SentCmd::AllUsersUserRoleUpdated,
       boost::json::object{{"UserId", targetUserId},
                           {"RoleId", roleId},
                           {"Permissions", realtime::elementList(permissions_.GetPermissionsByRoleId(roleId))}}});
  delivery_.BroadcastMessageExceptUserId(
      targetUserId,
      {base::SentCmd::AllUsersUserRoleUpdated, boost::json::object{{"UserId", targetUserId}, {"RoleId", roleId}}});
  log_.Add(logs::SystemEntry::UserRoleChanged,
           {{"userId", actingUserId}, {"roleId", roleId}, {"targetUserId", targetUserId}});
}

// Only a taken username or email is answered with a refusal; a bad body, a wrong length or a
// failed step is logged and the asking session gets no reply.
void UserAdministration::Create(const std::string& actingUserId, const std::string& actingSessionId,
                                const boost::json::object& body) const {
  auto read = ReadNewUserRequest(body);
  if (const NewUserBodyFault* fault = std::get_if<NewUserBodyFault>(&read)) {
    if (*fault == NewUserBodyFault::MissingField)
      spdlog::error("Invalid body provided for user creation: {}", base::MarshalJson(NewUserBodyForLog(body)));
    else
      spdlog::error("Dropped message of cmd {}: a body field is of the wrong type",
                    int(base::ReceivedCmd::AllUsersCreateNewUser));
    return;
  }
  const NewUserRequest& request = std::get<NewUserRequest>(read);
  if (!IsUsernameLengthValid(request.Username)) {
    spdlog::error("Invalid username length: {}", request.Username);
    return;
  }
  std::optional<bool> usernameAvailable = isAvailable(users_.IsUsernameTaken(request.Username));
  if (!usernameAvailable) return;
  if (!*usernameAvailable) return sendRefusal(actingSessionId, NewUserResultUsernameTaken);
  std::optional<bool> emailAvailable = isAvailable(users_.IsEmailTaken(request.Email));
  if (!emailAvailable) return;
  if (!*emailAvailable) return sendRefusal(actingSessionId, NewUserResultEmailTaken);

  // The password arrives as Base64, and the hash is made from the decoded bytes, not from the text
  // as sent.
  std::optional<std::string> password = crypto::Base64Decode(request.Password);
  if (!password) {
    spdlog::error("Failed to decode base64 password, err: {}", "not valid standard Base64 text");
    return;
  }
  std::optional<std::string> hash = crypto::BcryptHash(*password, bcryptCost);
  if (!hash) {
    spdlog::error("Failed to generate password: {}", "bcrypt hashing failed");
    return;
  }
  std::optional<std::string> id = crypto::NewUuid();
  // The code below relies on this call not returning, since it reads *id without another test.
  if (!id) logs::Fatal("Failed to create a random UUID for a new user");

  records::User user;
  user.Id = *id;
  user.RoleId = request.RoleId;
  user.Username = request.Username;
  user.Email = request.Email;
  user.Password = *hash;
  user.CreatedAt = clock_.Now();
  if (!users_.InsertUser(user).LogFailure("Failed to create user")) return;
  // Success has no reply of its own: it is told through this broadcast, sent only once the row
  // exists.
  delivery_.BroadcastMessage({base::SentCmd::AllUsersNewUserCreated, NewUserCreatedBody(user.Id, request)});
  log_.Add(logs::SystemEntry::UserCreated,
           {{"userId", actingUserId}, {"targetUserId", user.Id}, {"roleId", user.RoleId}});
}

void UserAdministration::Delete(const std::string& actingUserId, const std::string& targetUserId) const {
  // The avatar's name has to be read before the row goes, as it is taken from there. A failed
  // lookup doesn't stop the deletion; it leaves the name empty, which skips the picture.
  auto found = users_.FindUser(targetUserId);
  const std::string avatar = found.ok() && *found ? (*found)->Avatar : std::string();
  if (!users_.DeleteUser(targetUserId).LogFailure("Failed to delete user")) return;
  // The picture goes only once no row names it any more.
  if (!avatar.empty()) removeAvatarFile(avatar);
  // Released before the broadcast, because that message carries the scanner's id; the id is empty
  // when no scanner was released.
  const std::string scannerId = releaseScannerOf(targetUserId);
  // Ends the user's sessions too.
  delivery_.CloseAndDeleteAllUserConnections(targetUserId);
  delivery_.BroadcastMessage(
      {base::SentCmd::AllUsersUserDeleted, boost::json::object{{"UserId", targetUserId}, {"ScannerId", scannerId}}});
  log_.Add(logs::SystemEntry::UserDeleted, {{"userId", actingUserId}, {"targetUserId", targetUserId}});
}

// Serves both directions. Connections are closed only after the new state is stored, so a failed
// write leaves them open and nothing is announced or logged as changed.
void UserAdministration::SetDeactivation(const std::string& actingUserId, const std::string& targetUserId,
                                         bool deactivate) const {
  if (!users_.SetDeactivated(targetUserId, deactivate, clock_.Now())
           .LogFailure("Failed to update the deactivation of a user"))
    return;
  // Reactivating opens nothing: the user logs in again.
  if (deactivate) delivery_.CloseAndDeleteAllUserConnections(targetUserId);
  delivery_.BroadcastMessage({base::SentCmd::AllUsersUserDeactivation,
                              boost::json::object{{"UserId", targetUserId}, {"Deactivated", deactivate}}});
  log_.Add(logs::SystemEntry::UserDeactivationChanged,
           {{"userId", actingUserId}, {"targetUserId", targetUserId}, {"deactivated", deactivate ? "true" : "false"}});
}

}  // namespace accounts
