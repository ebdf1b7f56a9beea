#pragma once

#include <string>
#include <vector>

#include "realtime/socket.hpp"

namespace realtime {

// Command 2 to everyone: connection count, the user's online state and LastOnline.
void UpdateConnectedUsers(const std::string& userId);

// The user's sessions with their online state (null on the wire when there are none).
std::vector<realtime::UserSessionSocket> GetUserSessions(const std::string& userId);

// Command 9 with the user's sessions to the user's connections, skipping one session.
void UpdateUserSessionsForUser(const std::string& userId, const std::string& ignoreUserSessionId);

}  // namespace realtime
