#include "realtime/delivery.hpp"

#include <spdlog/spdlog.h>

#include <functional>

#include "base/globals.hpp"
#include "realtime/registry.hpp"
#include "store/database.hpp"

namespace realtime {

namespace {

using Frame = std::shared_ptr<const std::string>;
using Receiver = std::function<bool(const realtime::SocketClient&)>;

// One registry snapshot, walked in registration order outside the registry lock. A failed write
// is logged by the write path and the walk goes on.
void deliver(const Frame& frame, const Receiver& isReceiver) {
  if (!frame) return;  // the encoding failure is already logged
  for (const auto& client : realtime::GetSocketClients())
    if (isReceiver(*client)) client->SendEncoded(frame);
}

void sendToUser(const std::string& userId, const std::string& ignoreUserSessionId, const Frame& frame) {
  deliver(frame, [&](const realtime::SocketClient& client) {
    return client.UserId == userId && (ignoreUserSessionId.empty() || client.SessionId != ignoreUserSessionId);
  });
}

void closeConnections(const Receiver& isReceiver) {
  for (const auto& client : realtime::GetSocketClients())
    if (isReceiver(*client)) client->SendSessionClosedMessage();
}

// The ids of the users of every role holding the permission, one list entry per role-permission
// row: a user reached through two rows is listed twice.
std::vector<std::string> usersWithPermission(const std::string& neededPermission) {
  std::vector<std::string> userIds;
  auto grants = store::DB.Query("SELECT role_id, permission_id FROM role_permissions WHERE permission_id = ?",
                                {neededPermission});
  if (!grants.ok()) {
    spdlog::error("Failed to get role permissions, err: {}", grants.error);
    return userIds;
  }
  for (const auto& grant : grants.rows) {
    // The column collation ignores letter case; permissions are compared byte for byte.
    if (grant.Text(1) != neededPermission) continue;
    auto users = store::DB.Query("SELECT id FROM users WHERE role_id = ?", {grant.Text(0)});
    if (!users.ok()) {
      spdlog::error("Failed to get users of role, err: {}", users.error);
      continue;
    }
    for (const auto& user : users.rows) userIds.push_back(user.Text(0));
  }
  return userIds;
}

}  // namespace

void BroadcastMessage(const realtime::SendSocketMessage& message) {
  deliver(realtime::EncodeSocketMessage(message), [](const realtime::SocketClient&) { return true; });
}

void BroadcastMessageExceptUserSessionId(const std::string& ignoreUserSessionId,
                                         const realtime::SendSocketMessage& message) {
  deliver(realtime::EncodeSocketMessage(message),
          [&](const realtime::SocketClient& client) { return client.SessionId != ignoreUserSessionId; });
}

void BroadcastMessageExceptUserId(const std::string& ignoreUserId, const realtime::SendSocketMessage& message) {
  deliver(realtime::EncodeSocketMessage(message),
          [&](const realtime::SocketClient& client) { return client.UserId != ignoreUserId; });
}

void SendMessageToUser(const std::string& userId, const std::string& ignoreUserSessionId,
                       const realtime::SendSocketMessage& message) {
  sendToUser(userId, ignoreUserSessionId, realtime::EncodeSocketMessage(message));
}

void SendMessageOnlyToSessionId(const std::string& sessionId, const realtime::SendSocketMessage& message) {
  deliver(realtime::EncodeSocketMessage(message),
          [&](const realtime::SocketClient& client) { return client.SessionId == sessionId; });
}

void SendMessageToUsersByRoleId(const std::string& roleId, const realtime::SendSocketMessage& message) {
  // The role is read per connection, so a role changed a moment ago already counts.
  deliver(realtime::EncodeSocketMessage(message), [&](const realtime::SocketClient& client) {
    auto user = store::DB.Query("SELECT role_id FROM users WHERE id = ?", {client.UserId});
    if (!user.ok()) {
      spdlog::error("Failed to get user role, err: {}", user.error);
      return false;
    }
    return !user.rows.empty() && user.rows[0].Text(0) == roleId;
  });
}

void BroadcastMessageToUsersWithPermission(const std::string& neededPermission,
                                           const realtime::SendSocketMessage& message) {
  auto userIds = usersWithPermission(neededPermission);
  if (userIds.empty()) return;
  auto frame = realtime::EncodeSocketMessage(message);
  for (const auto& userId : userIds) sendToUser(userId, "", frame);
}

void SendErrorMessageNoPermissions(const std::string& sessionId) {
  SendMessageOnlyToSessionId(sessionId, {base::SentCmdErrorNoPermissions, nullptr});
}

void CloseAllUserSessionConnections(const std::string& sessionId) {
  closeConnections([&](const realtime::SocketClient& client) { return client.SessionId == sessionId; });
}

void CloseAndDeleteAllUserConnections(const std::string& userId) {
  closeConnections([&](const realtime::SocketClient& client) { return client.UserId == userId; });
  auto deleted = store::DB.Exec("DELETE FROM user_sessions WHERE user_id = ?", {userId});
  if (!deleted.ok()) spdlog::error("Failed to delete user sessions, err: {}", deleted.error);
}

}  // namespace realtime
