#pragma once

#include <string>
#include <vector>

#include "realtime/delivery.hpp"
#include "realtime/registry.hpp"
#include "realtime/socket.hpp"
#include "store/usersrepository.hpp"

namespace realtime {

// Who is online: commands 2 and 9, answered from the registry and the session rows.
class Presence {
 public:
  Presence(const Registry& registry, const Delivery& delivery, store::UsersRepository& users)
      : registry_(registry), delivery_(delivery), users_(users) {}

  // Command 2 to everyone: connection count, the user's online state and LastOnline.
  void UpdateConnectedUsers(const std::string& userId) const;
  // Command 2 with a LastOnline read beforehand.
  void AnnounceConnectedUser(const std::string& userId, base::Time lastOnline) const;
  // The user's sessions with their online state (null on the wire when there are none).
  std::vector<UserSessionSocket> GetUserSessions(const std::string& userId) const;
  // Command 9 with the user's sessions to the user's connections, skipping one session.
  void UpdateUserSessionsForUser(const std::string& userId, const std::string& ignoreUserSessionId) const;
  // Command 9 with a list GetUserSessions made beforehand.
  void SendUserSessions(const std::string& userId, const std::string& ignoreUserSessionId,
                        const std::vector<UserSessionSocket>& sessions) const;

 private:
  // The user's LastOnline column; the zero time when the user is missing or the read failed.
  base::Time readLastOnline(const std::string& userId) const;

  const Registry& registry_;
  const Delivery& delivery_;
  store::UsersRepository& users_;
};

}  // namespace realtime
