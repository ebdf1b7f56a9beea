/*
 * Tells dashboards who is connected and which sessions a user has. Stored facts come from the
 * database and the online state from the registry of socket clients; the two are joined at the
 * moment of the call. Callers therefore have to change the rows and the registry before they ask
 * for an update.
 */
#include "socketclients/presence.hpp"

#include <spdlog/spdlog.h>

#include <boost/json.hpp>

#include "modules/cache/socketclient.hpp"
#include "modules/database/records.hpp"
#include "modules/utils/globals.hpp"
#include "socketclients/delivery.hpp"
#include "socketclients/jsonlists.hpp"
#include "socketclients/registrysearch.hpp"

namespace socketclients {

namespace {

utils::Time lastOnline(const std::string& userId) {
  auto user = database::DB.Query("SELECT last_online FROM users WHERE id = ?", {userId});
  if (!user.ok()) spdlog::error("Failed to get user last online, err: {}", user.error);
  // A failed query and an unknown user both give ZeroTime, but only the failure is logged.
  if (!user.ok() || user.rows.empty()) return utils::ZeroTime;
  return user.rows[0].Time(0);
}

uint8_t connectionState(bool connected) {
  return connected ? utils::ConnectionStateOnline : utils::ConnectionStateOffline;
}

}  // namespace

void UpdateConnectedUsers(const std::string& userId) {
  utils::Time userLastOnline = lastOnline(userId);
  // The count and the user's state are worked out from this one value, so they belong together in
  // the message.
  auto clients = cache::GetSocketClients();
  boost::json::object body{{"WebSocketUsersCount", clients.size()},
                           {"UserId", userId},
                           {"ConnectionStatus", connectionState(isUserGenerallyConnected(clients, userId))},
                           {"LastOnline", utils::FormatRfc3339(userLastOnline)}};
  BroadcastMessage({utils::SentCmdUpdateConnectedUsers, std::move(body)});
}

std::vector<structs::UserSessionSocket> GetUserSessions(const std::string& userId) {
  std::vector<structs::UserSessionSocket> sessions;
  auto rows =
      database::DB.Query("SELECT " + database::UserSessionColumns + " FROM user_sessions WHERE user_id = ?", {userId});
  if (!rows.ok()) {
    spdlog::error("Failed to get user sessions, err: {}", rows.error);
    // Callers cannot tell this empty list from a user without sessions; only the log can.
    return sessions;
  }
  auto clients = cache::GetSocketClients();
  for (const auto& row : rows.rows) {
    // The record's Id serves for the registry search only. What goes out is IdForDeletion, so the
    // dashboard can name a session without learning its id.
    structs::UserSession session = database::UserSessionFromRow(row);
    // Both the row and the registry hold the session id as its digest.
    sessions.push_back({session.IdForDeletion, session.UserAgent,
                        connectionState(isUserSessionConnected(clients, session.Id)), session.LastUsed,
                        session.ExpiresAt});
  }
  return sessions;
}

void UpdateUserSessionsForUser(const std::string& userId, const std::string& ignoreUserSessionId) {
  // The ignored id is passed to the delivery and does not filter the list: that session is still
  // listed while its row exists.
  SendMessageToUser(userId, ignoreUserSessionId,
                    {utils::SentCmdUpdateUserSessions, elementList(GetUserSessions(userId))});
}

}  // namespace socketclients
