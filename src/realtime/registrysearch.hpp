#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "realtime/registry.hpp"

// Online flags, answered from one registry snapshot.
namespace realtime {

inline bool isUserGenerallyConnected(const std::vector<realtime::SocketClientRef>& clients, const std::string& userId) {
  return std::any_of(clients.begin(), clients.end(), [&](const auto& client) { return client->UserId == userId; });
}

// sessionId in its stored form (digest), as the registry keeps it.
inline bool isUserSessionConnected(const std::vector<realtime::SocketClientRef>& clients,
                                   const std::string& sessionId) {
  return std::any_of(clients.begin(), clients.end(),
                     [&](const auto& client) { return client->SessionId == sessionId; });
}

}  // namespace realtime
