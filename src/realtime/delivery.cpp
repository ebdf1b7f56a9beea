/*
 * Picks the dashboard connections that a message or a close code should reach and queues it on
 * them. The send methods turn the message into an encoded frame and hand it to deliver with a test
 * of the client; the close methods hand such a test to closeConnections. Sending by role or
 * permission first reads ids from the repositories, and a failed read is logged and sends nothing
 * for the part it covered. Results of single writes are not passed back to the caller.
 */
#include "realtime/delivery.hpp"

#include <algorithm>
#include <functional>

#include "base/globals.hpp"

namespace realtime {

namespace {

using Frame = EncodedFrame;
using Receiver = std::function<bool(const SocketClient&)>;

// One registry snapshot, walked in registration order outside the registry lock. A failed write
// is logged by the write path and the walk goes on.
void deliver(const Registry& registry, const Frame& frame, const Receiver& isReceiver) {
  if (!frame) return;  // the encoding failure is already logged
  // The snapshot's shared pointers keep a client alive through the walk even if it is removed from
  // the registry meanwhile.
  for (const auto& client : registry.Clients())
    if (isReceiver(*client)) client->SendEncoded(frame);
}

void closeConnections(const Registry& registry, const Receiver& isReceiver) {
  // Queues the close and leaves the registry entry in place; Registry::Remove is what takes it
  // out.
  for (const auto& client : registry.Clients())
    if (isReceiver(*client)) client->SendSessionClosedMessage();
}

bool listed(const std::vector<std::string>& ids, const std::string& id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

void Delivery::BroadcastMessage(const SendSocketMessage& message) const {
  deliver(registry_, EncodeSocketMessage(message), [](const SocketClient&) { return true; });
}

void Delivery::BroadcastMessageExceptUserSessionId(const std::string& ignoreUserSessionId,
                                                   const SendSocketMessage& message) const {
  deliver(registry_, EncodeSocketMessage(message),
          [&](const SocketClient& client) { return client.SessionId != ignoreUserSessionId; });
}

void Delivery::BroadcastMessageExceptUserId(const std::string& ignoreUserId, const SendSocketMessage& message) const {
  deliver(registry_, EncodeSocketMessage(message),
          [&](const SocketClient& client) { return client.UserId != ignoreUserId; });
}

void Delivery::SendMessageToUser(const std::string& userId, const std::string& ignoreUserSessionId,
                                 const SendSocketMessage& message) const {
  deliver(registry_, EncodeSocketMessage(message), [&](const SocketClient& client) {
    return client.UserId == userId && (ignoreUserSessionId.empty() || client.SessionId != ignoreUserSessionId);
  });
}

void Delivery::SendMessageOnlyToSessionId(const std::string& sessionId, const SendSocketMessage& message) const {
  deliver(registry_, EncodeSocketMessage(message),
          [&](const SocketClient& client) { return client.SessionId == sessionId; });
}

void Delivery::SendMessageToUsersByRoleId(const std::string& roleId, const SendSocketMessage& message) const {
  // Read when the message goes out, so a role changed a moment ago already counts.
  auto members = users_.UserIdsWithRole(roleId);
  if (!members.LogFailure("Failed to get user role")) return;
  // One walk tests against the whole member list, so a connection gets at most one copy even if
  // its user is listed twice.
  deliver(registry_, EncodeSocketMessage(message),
          [&](const SocketClient& client) { return listed(*members, client.UserId); });
}

void Delivery::BroadcastMessageToUsersWithPermission(const std::string& neededPermission,
                                                     const SendSocketMessage& message) const {
  auto roleIds = roles_.RoleIdsWithPermission(neededPermission);
  if (!roleIds.LogFailure("Failed to get role permissions")) return;
  Frame frame;
  for (const auto& roleId : *roleIds) {
    auto members = users_.UserIdsWithRole(roleId);
    if (!members.LogFailure("Failed to get users of role")) continue;
    if (members->empty()) continue;
    // Encoded at the first role that has members and then reused, so a permission nobody holds
    // costs no encoding.
    if (!frame) frame = EncodeSocketMessage(message);
    // One walk, with its own snapshot, per role and user: with role A held by u1 and u2 and role B
    // by u2, three walks run and u2's connections get two copies.
    for (const auto& userId : *members)
      deliver(registry_, frame, [&](const SocketClient& client) { return client.UserId == userId; });
  }
}

void Delivery::SendErrorMessageNoPermissions(const std::string& sessionId) const {
  SendMessageOnlyToSessionId(sessionId, {base::SentCmd::ErrorNoPermissions, nullptr});
}

void Delivery::CloseAllUserSessionConnections(const std::string& sessionId) const {
  closeConnections(registry_, [&](const SocketClient& client) { return client.SessionId == sessionId; });
}

void Delivery::CloseAndDeleteAllUserConnections(const std::string& userId) const {
  // The closes are queued first, so they are made even when the delete then fails, which is just
  // logged.
  closeConnections(registry_, [&](const SocketClient& client) { return client.UserId == userId; });
  users_.DeleteSessionsOfUser(userId).LogFailure("Failed to delete user sessions");
}

}  // namespace realtime
