#pragma once

#include <string>

#include "realtime/registry.hpp"
#include "realtime/socket.hpp"
#include "store/rolesrepository.hpp"
#include "store/usersrepository.hpp"

namespace realtime {

// Every change that dashboards must see goes out through one of these. Each takes one snapshot
// of the registry, encodes the message once and queues it on every chosen connection in registry
// order. Session ids are in their stored form (digests).
class Delivery {
 public:
  Delivery(const Registry& registry, store::UsersRepository& users, store::RolesRepository& roles)
      : registry_(registry), users_(users), roles_(roles) {}

  void BroadcastMessage(const SendSocketMessage& message) const;
  void BroadcastMessageExceptUserSessionId(const std::string& ignoreUserSessionId,
                                           const SendSocketMessage& message) const;
  void BroadcastMessageExceptUserId(const std::string& ignoreUserId, const SendSocketMessage& message) const;
  // Every connection of the user, skipping the given session (none when empty).
  void SendMessageToUser(const std::string& userId, const std::string& ignoreUserSessionId,
                         const SendSocketMessage& message) const;
  void SendMessageOnlyToSessionId(const std::string& sessionId, const SendSocketMessage& message) const;
  // The users holding the role when the message goes out.
  void SendMessageToUsersByRoleId(const std::string& roleId, const SendSocketMessage& message) const;
  // One copy per role-permission row that reaches the user: a user reached through two rows
  // receives the message twice.
  void BroadcastMessageToUsersWithPermission(const std::string& neededPermission,
                                             const SendSocketMessage& message) const;
  // Command 25 with a null body to every connection of the session.
  void SendErrorMessageNoPermissions(const std::string& sessionId) const;

  // Close code 4002 to every connection of the session; the session row is left to the caller.
  void CloseAllUserSessionConnections(const std::string& sessionId) const;
  // Close code 4002 to every connection of the user, then deletes all the user's session rows.
  void CloseAndDeleteAllUserConnections(const std::string& userId) const;

 private:
  const Registry& registry_;
  store::UsersRepository& users_;
  store::RolesRepository& roles_;
};

}  // namespace realtime
