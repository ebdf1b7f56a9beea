/*
 * Builds the online-status messages by matching stored user and session rows against a registry
 * snapshot, then sends them through Delivery. Reading and sending are separate steps, so a caller
 * can read LastOnline or the session list early and send it later; the Update methods do both in a
 * row. Failed reads are logged and replaced by the zero time or an empty list, so a message still
 * goes out.
 */
#include "realtime/presence.hpp"

#include <boost/json.hpp>

#include "base/globals.hpp"
#include "realtime/jsonlists.hpp"
#include "realtime/registrysearch.hpp"

namespace realtime {

namespace {

uint8_t connectionState(bool connected) {
  return connected ? base::ConnectionStateOnline : base::ConnectionStateOffline;
}

}  // namespace

void Presence::UpdateConnectedUsers(const std::string& userId) const {
  AnnounceConnectedUser(userId, readLastOnline(userId));
}

base::Time Presence::readLastOnline(const std::string& userId) const {
  auto user = users_.FindUser(userId);
  user.LogFailure("Failed to get user last online");
  return user.ok() && *user ? (*user)->LastOnline : base::ZeroTime;
}

void Presence::AnnounceConnectedUser(const std::string& userId, base::Time lastOnline) const {
  // Count and status come from the same snapshot. The count is of connections, not users: one user
  // with three tabs adds 3.
  auto clients = registry_.Clients();
  boost::json::object body{{"WebSocketUsersCount", clients.size()},
                           {"UserId", userId},
                           {"ConnectionStatus", connectionState(isUserGenerallyConnected(clients, userId))},
                           {"LastOnline", base::FormatRfc3339(lastOnline)}};
  delivery_.BroadcastMessage({base::SentCmd::UpdateConnectedUsers, std::move(body)});
}

std::vector<UserSessionSocket> Presence::GetUserSessions(const std::string& userId) const {
  std::vector<UserSessionSocket> sessions;
  auto rows = users_.SessionsOfUser(userId);
  // A failed read looks the same as a user without sessions: both give an empty list, which
  // elementList sends as null.
  if (!rows.LogFailure("Failed to get user sessions")) return sessions;
  auto clients = registry_.Clients();
  for (const auto& session : *rows) {
    // Both the row and the registry hold the session id as its digest.
    sessions.push_back({session.IdForDeletion, session.UserAgent,
                        connectionState(isUserSessionConnected(clients, session.Id)), session.LastUsed,
                        session.ExpiresAt});
  }
  return sessions;
}

void Presence::UpdateUserSessionsForUser(const std::string& userId, const std::string& ignoreUserSessionId) const {
  SendUserSessions(userId, ignoreUserSessionId, GetUserSessions(userId));
}

void Presence::SendUserSessions(const std::string& userId, const std::string& ignoreUserSessionId,
                                const std::vector<UserSessionSocket>& sessions) const {
  delivery_.SendMessageToUser(userId, ignoreUserSessionId, {base::SentCmd::UpdateUserSessions, elementList(sessions)});
}

}  // namespace realtime
