#include "accounts/allusers.hpp"

#include <spdlog/spdlog.h>

#include <array>
#include <boost/json.hpp>
#include <filesystem>
#include <optional>

#include "accounts/permissions.hpp"
#include "accounts/textlength.hpp"
#include "base/globals.hpp"
#include "base/utils.hpp"
#include "logs/activitylog.hpp"
#include "logs/console.hpp"
#include "platform/crypto/hashing.hpp"
#include "platform/crypto/random.hpp"
#include "platform/files/files.hpp"
#include "realtime/delivery.hpp"
#include "realtime/jsonlists.hpp"
#include "settings/settings.hpp"
#include "store/records.hpp"

namespace accounts {

namespace {

constexpr int bcryptCost = 10;

// True when no user row has this value in the column; the database's own text comparison
// decides (case-insensitive with the usual collation). Empty when the question failed (logged).
std::optional<bool> isValueAvailable(std::string_view sql, const std::string& value) {
  store::Result found = store::DB.Query(sql, {value});
  if (!found.ok()) {
    spdlog::error("Failed to look up users for a new account, err: {}", found.error);
    return std::nullopt;
  }
  return found.rows.empty();
}

std::optional<bool> isUsernameAvailable(const std::string& username) {
  return isValueAvailable("SELECT id FROM users WHERE username = ? LIMIT 1", username);
}

std::optional<bool> isEmailAvailable(const std::string& email) {
  return isValueAvailable("SELECT id FROM users WHERE email = ? LIMIT 1", email);
}

void sendNewUserRefusal(const std::string& sessionId, uint8_t result) {
  realtime::SendMessageOnlyToSessionId(
      sessionId, {base::SentCmd::AllUsersNewUserCreated, boost::json::object{{"Result", result}}});
}

std::string avatarOf(const std::string& userId) {
  store::Result found = store::DB.Query("SELECT avatar FROM users WHERE id = ? LIMIT 1", {userId});
  return found.ok() && !found.rows.empty() ? found.rows.front().Text(0) : std::string();
}

void removeAvatarFile(const std::string& avatar) {
  // Only a name of a file inside the avatar folder is ever turned into a path.
  if (!files::IsSingleName(avatar)) return;
  std::error_code ignored;  // a picture that is already gone is no failure
  std::filesystem::remove(settings::Cfg.FolderPaths.PublicStatic + "avatars/" + avatar, ignored);
}

// Frees the scanner the user had in use; its id, or empty text when there was none.
std::string releaseScannerOf(const std::string& userId) {
  store::Result found = store::DB.Query("SELECT id FROM scanners WHERE used_by_user_id = ? LIMIT 1", {userId});
  if (!found.ok() || found.rows.empty()) return {};
  const std::string scannerId = found.rows.front().Text(0);
  if (store::Result released =
          store::DB.Exec("UPDATE scanners SET used_by_user_id = ? WHERE id = ?", {std::string(), scannerId});
      !released.ok()) {
    spdlog::error("Failed to release the scanner of a deleted user, err: {}", released.error);
    return {};
  }
  return scannerId;
}

}  // namespace

std::variant<NewUserRequest, NewUserBodyFault> ReadNewUserRequest(const boost::json::object& body) {
  NewUserRequest request;
  const std::array<std::pair<std::string_view, std::string*>, 4> fields = {{
      {"Username", &request.Username},
      {"Email", &request.Email},
      {"Password", &request.Password},
      {"RoleId", &request.RoleId},
  }};
  bool wrongType = false;
  for (const auto& [name, target] : fields) {
    const boost::json::value* value = body.if_contains(name);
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

boost::json::object NewUserBodyForLog(const boost::json::object& body) {
  boost::json::object shown = body;
  shown.erase("Password");
  return shown;
}

boost::json::object NewUserCreatedBody(const std::string& id, const NewUserRequest& request) {
  return {{"Id", id},
          {"Username", request.Username},
          {"RoleId", request.RoleId},
          {"ConnectionStatus", base::ConnectionStateOffline},
          {"Deactivated", false}};
}

void UpdateUserRole(const std::string& actingUserId, const std::string& targetUserId, const std::string& roleId) {
  if (store::Result updated = store::DB.Exec("UPDATE users SET role_id = ?, updated_at = ? WHERE id = ?",
                                             {roleId, base::Now(), targetUserId});
      !updated.ok()) {
    spdlog::error("Failed to update the role of a user, err: {}", updated.error);
    return;
  }
  realtime::SendMessageToUser(
      targetUserId, "",
      {base::SentCmd::AllUsersUserRoleUpdated,
       boost::json::object{{"UserId", targetUserId},
                           {"RoleId", roleId},
                           {"Permissions", realtime::elementList(GetPermissionsByRoleId(roleId))}}});
  realtime::BroadcastMessageExceptUserId(
      targetUserId,
      {base::SentCmd::AllUsersUserRoleUpdated, boost::json::object{{"UserId", targetUserId}, {"RoleId", roleId}}});
  logs::AddSystemLog(5, {{"userId", actingUserId}, {"roleId", roleId}, {"targetUserId", targetUserId}});
}

void AllUsersCreateNewUser(const std::string& actingUserId, const std::string& actingSessionId,
                           const boost::json::object& body) {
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
  std::optional<bool> usernameAvailable = isUsernameAvailable(request.Username);
  if (!usernameAvailable) return;
  if (!*usernameAvailable) return sendNewUserRefusal(actingSessionId, NewUserResultUsernameTaken);
  std::optional<bool> emailAvailable = isEmailAvailable(request.Email);
  if (!emailAvailable) return;
  if (!*emailAvailable) return sendNewUserRefusal(actingSessionId, NewUserResultEmailTaken);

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
  if (!id) logs::Fatal("Failed to create a random UUID for a new user");

  records::User user;
  user.Id = *id;
  user.RoleId = request.RoleId;
  user.Username = request.Username;
  user.Email = request.Email;
  user.Password = *hash;
  user.CreatedAt = base::Now();
  if (store::Result inserted = store::InsertUser(store::DB, user); !inserted.ok()) {
    spdlog::error("Failed to create user, err: {}", inserted.error);
    return;
  }
  realtime::BroadcastMessage({base::SentCmd::AllUsersNewUserCreated, NewUserCreatedBody(user.Id, request)});
  logs::AddSystemLog(6, {{"userId", actingUserId}, {"targetUserId", user.Id}, {"roleId", user.RoleId}});
}

void AllUsersDeleteUser(const std::string& actingUserId, const std::string& targetUserId) {
  const std::string avatar = avatarOf(targetUserId);
  if (store::Result deleted = store::DB.Exec("DELETE FROM users WHERE id = ?", {targetUserId}); !deleted.ok()) {
    spdlog::error("Failed to delete user, err: {}", deleted.error);
    return;
  }
  // The picture goes only once no row names it any more.
  if (!avatar.empty()) removeAvatarFile(avatar);
  const std::string scannerId = releaseScannerOf(targetUserId);
  // Ends the user's sessions too.
  realtime::CloseAndDeleteAllUserConnections(targetUserId);
  realtime::BroadcastMessage(
      {base::SentCmd::AllUsersUserDeleted, boost::json::object{{"UserId", targetUserId}, {"ScannerId", scannerId}}});
  logs::AddSystemLog(7, {{"userId", actingUserId}, {"targetUserId", targetUserId}});
}

void AllUsersUserDeactivation(const std::string& actingUserId, const std::string& targetUserId, bool deactivate) {
  if (store::Result updated = store::DB.Exec("UPDATE users SET deactivated = ?, updated_at = ? WHERE id = ?",
                                             {deactivate, base::Now(), targetUserId});
      !updated.ok()) {
    spdlog::error("Failed to update the deactivation of a user, err: {}", updated.error);
    return;
  }
  // Reactivating opens nothing: the user logs in again.
  if (deactivate) realtime::CloseAndDeleteAllUserConnections(targetUserId);
  realtime::BroadcastMessage({base::SentCmd::AllUsersUserDeactivation,
                              boost::json::object{{"UserId", targetUserId}, {"Deactivated", deactivate}}});
  logs::AddSystemLog(
      9, {{"userId", actingUserId}, {"targetUserId", targetUserId}, {"deactivated", deactivate ? "true" : "false"}});
}

}  // namespace accounts
