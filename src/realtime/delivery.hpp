#pragma once

#include <string>

#include "realtime/socket.hpp"

// Every change that dashboards must see goes out through one of these. Each takes one snapshot
// of the registry, encodes the message once and queues it on every chosen connection in registry
// order. Session ids are in their stored form (digests).
namespace realtime {

void BroadcastMessage(const realtime::SendSocketMessage& message);
void BroadcastMessageExceptUserSessionId(const std::string& ignoreUserSessionId,
                                         const realtime::SendSocketMessage& message);
void BroadcastMessageExceptUserId(const std::string& ignoreUserId, const realtime::SendSocketMessage& message);
// Every connection of the user, skipping the given session (none when empty).
void SendMessageToUser(const std::string& userId, const std::string& ignoreUserSessionId,
                       const realtime::SendSocketMessage& message);
void SendMessageOnlyToSessionId(const std::string& sessionId, const realtime::SendSocketMessage& message);
void SendMessageToUsersByRoleId(const std::string& roleId, const realtime::SendSocketMessage& message);
void BroadcastMessageToUsersWithPermission(const std::string& neededPermission,
                                           const realtime::SendSocketMessage& message);
// Command 25 with a null body to every connection of the session.
void SendErrorMessageNoPermissions(const std::string& sessionId);

// Close code 4002 to every connection of the session; the session row is left to the caller.
void CloseAllUserSessionConnections(const std::string& sessionId);
// Close code 4002 to every connection of the user, then deletes all the user's session rows.
void CloseAndDeleteAllUserConnections(const std::string& userId);

}  // namespace realtime
