#include "realtime/presence.hpp"

#include <spdlog/spdlog.h>

#include <boost/json.hpp>

#include "base/globals.hpp"
#include "realtime/delivery.hpp"
#include "realtime/jsonlists.hpp"
#include "realtime/registry.hpp"
#include "realtime/registrysearch.hpp"
#include "store/records.hpp"

namespace realtime {

namespace {

base::Time lastOnline(const std::string& userId) {
  auto user = store::DB.Query("SELECT last_online FROM users WHERE id = ?", {userId});
  if (!user.ok()) spdlog::error("Failed to get user last online, err: {}", user.error);
  if (!user.ok() || user.rows.empty()) return base::ZeroTime;
  return user.rows[0].Time(0);
}

uint8_t connectionState(bool connected) {
  return connected ? base::ConnectionStateOnline : base::ConnectionStateOffline;
}

}  // namespace

void UpdateConnectedUsers(const std::string& userId) {
  base::Time userLastOnline = lastOnline(userId);
  auto clients = realtime::GetSocketClients();
  boost::json::object body{{"WebSocketUsersCount", clients.size()},
                           {"UserId", userId},
                           {"ConnectionStatus", connectionState(isUserGenerallyConnected(clients, userId))},
                           {"LastOnline", base::FormatRfc3339(userLastOnline)}};
  BroadcastMessage({base::SentCmdUpdateConnectedUsers, std::move(body)});
}

std::vector<realtime::UserSessionSocket> GetUserSessions(const std::string& userId) {
  std::vector<realtime::UserSessionSocket> sessions;
  auto rows =
      store::DB.Query("SELECT " + store::UserSessionColumns + " FROM user_sessions WHERE user_id = ?", {userId});
  if (!rows.ok()) {
    spdlog::error("Failed to get user sessions, err: {}", rows.error);
    return sessions;
  }
  auto clients = realtime::GetSocketClients();
  for (const auto& row : rows.rows) {
    records::UserSession session = store::UserSessionFromRow(row);
    // Both the row and the registry hold the session id as its digest.
    sessions.push_back({session.IdForDeletion, session.UserAgent,
                        connectionState(isUserSessionConnected(clients, session.Id)), session.LastUsed,
                        session.ExpiresAt});
  }
  return sessions;
}

void UpdateUserSessionsForUser(const std::string& userId, const std::string& ignoreUserSessionId) {
  SendMessageToUser(userId, ignoreUserSessionId,
                    {base::SentCmdUpdateUserSessions, elementList(GetUserSessions(userId))});
}

}  // namespace realtime
