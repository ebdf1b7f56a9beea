#include "accounts/userprofile.hpp"

#include <spdlog/spdlog.h>

#include "accounts/userprofilechanges.hpp"
#include "base/globals.hpp"
#include "base/time.hpp"
#include "base/utils.hpp"
#include "logs/activitylog.hpp"
#include "platform/crypto/hashing.hpp"
#include "realtime/delivery.hpp"
#include "store/database.hpp"

namespace accounts {

namespace {

using store::DB;

constexpr uint16_t logOwnPasswordChanged = 12;
constexpr uint16_t logOwnProfileChanged = 13;
constexpr int bcryptCost = 10;

// Available when no row holds the value, the user's own row included.
bool isValueAvailable(std::string_view sql, const std::string& value) {
  auto result = DB.Query(sql, {value});
  if (!result.ok()) spdlog::error("Failed to look up user, err: {}", result.error);
  return result.rows.empty();
}

bool isCurrentPassword(const std::string& userId, std::string_view password) {
  auto result = DB.Query("SELECT password FROM users WHERE id = ?", {userId});
  if (!result.ok()) spdlog::error("Failed to get user password, err: {}", result.error);
  if (result.rows.empty()) return false;
  return crypto::BcryptVerify(password, result.rows[0].Text(0));
}

std::optional<std::string> hashPassword(std::string_view password) {
  auto hash = crypto::BcryptHash(password, bcryptCost);
  if (!hash) spdlog::error("Failed to generate hash password {}", "bcrypt failed");
  return hash;
}

// The values taken and the update time, for the connection's own row.
void writeUser(const std::string& userId, const ProfileDecision& decision) {
  std::string sql = "UPDATE users SET ";
  std::vector<store::Param> params;
  auto set = [&](std::string_view column, const std::optional<std::string>& value) {
    if (!value) return;
    sql.append(column).append(" = ?, ");
    params.emplace_back(*value);
  };
  set("username", decision.username);
  set("email", decision.email);
  set("password", decision.passwordHash);
  sql += "updated_at = ? WHERE id = ?";
  params.emplace_back(base::Now());
  params.emplace_back(userId);
  DB.Exec(sql, params);
}

}  // namespace

void UpdateUserProfile(const std::string& userId, const std::string& sessionId, const boost::json::object& changes) {
  auto parsed = ParseProfileChanges(changes);
  if (!parsed) {
    spdlog::error("Dropped profile update: a change is not a string");
    return;
  }
  ProfileDecision decision = DecideProfileUpdate(
      *parsed,
      {.isUsernameAvailable =
           [](const std::string& username) {
             return isValueAvailable("SELECT id FROM users WHERE username = ? LIMIT 1", username);
           },
       .isEmailAvailable =
           [](const std::string& email) {
             return isValueAvailable("SELECT id FROM users WHERE email = ? LIMIT 1", email);
           },
       .isCurrentPassword = [&userId](std::string_view password) { return isCurrentPassword(userId, password); },
       .hashPassword = hashPassword});

  switch (decision.outcome) {
    case ProfileOutcome::Nothing:
      return;
    case ProfileOutcome::Refused:
      realtime::SendMessageOnlyToSessionId(
          sessionId, {.Cmd = base::SentCmd::UserProfileUpdated,
                      .Body = {{"UserId", userId}, {"Result", static_cast<int>(decision.result)}}});
      return;
    case ProfileOutcome::WriteOnly:
      writeUser(userId, decision);
      return;
    case ProfileOutcome::SignOut:
      writeUser(userId, decision);
      // The sending dashboard is closed too: every session must log in with the new password.
      realtime::CloseAndDeleteAllUserConnections(userId);
      logs::AddSystemLog(logOwnPasswordChanged, {{"userId", userId}});
      return;
    case ProfileOutcome::Announce: {
      writeUser(userId, decision);
      boost::json::object changesBody = ProfileChangesBody(decision);
      realtime::SendSocketMessage message{.Cmd = base::SentCmd::UserProfileUpdated,
                                          .Body = {{"UserId", userId}, {"Changes", changesBody}}};
      SendMessageOnlyToSessionId(sessionId, message);
      BroadcastMessageExceptUserSessionId(sessionId, message);
      logs::AddSystemLog(logOwnProfileChanged, {{"userId", userId}, {"changes", base::MarshalJson(changesBody)}});
      return;
    }
  }
}

}  // namespace accounts
