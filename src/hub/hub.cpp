#include "hub/hub.hpp"

#include <spdlog/spdlog.h>

#include <exception>
#include <unordered_set>

#include "accounts/permissions.hpp"
#include "base/globals.hpp"
#include "base/time.hpp"
#include "base/utils.hpp"
#include "hub/commandtable.hpp"
#include "hub/envelope.hpp"
#include "hub/snapshot.hpp"
#include "logs/activitylog.hpp"
#include "realtime/delivery.hpp"
#include "realtime/presence.hpp"
#include "realtime/registry.hpp"
#include "store/database.hpp"
#include "store/records.hpp"

namespace hub {

namespace {

constexpr uint16_t logDashboardConnected = 0;
constexpr uint16_t logDashboardDisconnected = 18;

HubQueue& events() {
  static HubQueue queue;
  return queue;
}

const PermissionCheck& permissionCheck() {
  static const PermissionCheck check{accounts::HasPermission, accounts::HasXYPermission};
  return check;
}

void refuseUnauthorized(const std::shared_ptr<HubConnection>& conn) {
  realtime::SocketClient{.SessionId = {}, .UserId = {}, .Conn = conn}.SendUnauthorizedCloseMessage();
}

// The connections in the registry. Only the hub adds and removes registry entries, so its own set
// answers "is this one registered?" without copying the registry for every message.
std::unordered_set<const HubConnection*>& registered() {
  static std::unordered_set<const HubConnection*> connections;
  return connections;
}

bool isRegistered(const HubConnection& conn) { return registered().contains(&conn); }

void registerConnection(const std::shared_ptr<HubConnection>& conn) {
  const ConnectionIdentity& identity = conn->Identity();
  if (!identity.Known()) return refuseUnauthorized(conn);
  const std::string& sessionId = *identity.sessionId;
  const std::string& userId = *identity.userId;

  store::Result found =
      store::DB.Query("SELECT " + store::UserSessionColumns + " FROM user_sessions WHERE id = ?", {sessionId});
  if (!found.ok()) spdlog::error("Failed to get user session, err: {}", found.error);
  if (!found.ok() || found.rows.empty()) return refuseUnauthorized(conn);
  records::UserSession session = store::UserSessionFromRow(found.rows.front());
  if (base::Now() > session.ExpiresAt) {
    refuseUnauthorized(conn);
    store::DB.Exec("DELETE FROM user_sessions WHERE id = ?", {sessionId});
    return;
  }

  auto client = std::make_shared<const realtime::SocketClient>(
      realtime::SocketClient{.SessionId = sessionId, .UserId = userId, .Conn = conn});
  realtime::AddSocketClient(sessionId, client);
  registered().insert(conn.get());
  if (store::Result renewed = store::DB.Exec("UPDATE user_sessions SET last_used = ?, expires_at = ? WHERE id = ?",
                                             {base::Now(), base::GetSessionExpiresAtTime(), sessionId});
      !renewed.ok()) {
    spdlog::error("Failed to renew user session, err: {}", renewed.error);
  }
  boost::json::value initialState = ProcessSnapshot().Build(userId);
  client->SendMessage({.Cmd = base::SentCmd::InitUserSocketConnection, .Body = std::move(initialState)});
  realtime::UpdateConnectedUsers(userId);
  realtime::UpdateUserSessionsForUser(userId, sessionId);
  logs::AddSystemLog(logDashboardConnected, {{"userId", userId}});
}

void handleMessage(const HubConnection& conn, const std::string& text) {
  std::string error;
  std::optional<ReceivedMessage> message = ParseReceivedMessage(text, error);
  if (!message) {
    spdlog::error("Failed to unmarshal received msg, err: {}", error);
    return;
  }
  // Describing a message costs a copy and a serialisation: only when the line is written.
  if (spdlog::default_logger_raw()->should_log(spdlog::level::debug)) {
    spdlog::debug("Received message: {} {}", DescribeForLog(*message), message->Cmd);
  }

  const ConnectionIdentity& identity = conn.Identity();
  if (!identity.Known() || conn.Closed() || !isRegistered(conn)) {
    spdlog::debug("Dropped a message from a connection that is not served");
    return;
  }
  const Command* command = FindCommand(message->Cmd);
  if (!command) {
    spdlog::error("Received unknown message: {}", DescribeForLog(*message));
    return;
  }
  Sender sender{.userId = *identity.userId, .sessionId = *identity.sessionId};
  switch (RunCommand(*command, sender, message->Body, permissionCheck())) {
    case CommandOutcome::Handled:
      break;
    case CommandOutcome::Unhandled:
      spdlog::error("Received unknown message: {}", DescribeForLog(*message));
      break;
    case CommandOutcome::Refused:
      realtime::SendErrorMessageNoPermissions(sender.sessionId);
      break;
    case CommandOutcome::Malformed:
      spdlog::error("Dropped message of cmd {}: a body field is missing or of the wrong type", message->Cmd);
      break;
  }
}

void unregisterConnection(const HubConnection& conn) {
  realtime::DeleteClientByConn(&conn);
  registered().erase(&conn);
  const ConnectionIdentity& identity = conn.Identity();
  if (!identity.Known()) return;
  const std::string& userId = *identity.userId;
  base::Time now = base::Now();
  if (store::Result updated =
          store::DB.Exec("UPDATE users SET last_online = ?, updated_at = ? WHERE id = ?", {now, now, userId});
      !updated.ok()) {
    spdlog::error("Failed to update last online time, err: {}", updated.error);
  }
  realtime::UpdateUserSessionsForUser(userId, *identity.sessionId);
  realtime::UpdateConnectedUsers(userId);
  logs::AddSystemLog(logDashboardDisconnected, {{"userId", userId}});
}

void handle(const HubEvent& event) {
  switch (event.kind) {
    case HubEventKind::Register:
      return registerConnection(event.conn);
    case HubEventKind::Message:
      return handleMessage(*event.conn, event.message);
    case HubEventKind::Unregister:
      return unregisterConnection(*event.conn);
  }
}

}  // namespace

void SubmitToHub(HubEvent event) { events().Push(std::move(event)); }

void RunHub() {
  for (;;) {
    HubEvent event = events().Pop();
    if (event.taken) event.taken();
    try {
      handle(event);
    } catch (const std::exception& e) {
      // One failing event must not end the hub, which every dashboard depends on.
      spdlog::error("Failed to handle a ws event, err: {}", e.what());
    }
  }
}

}  // namespace hub
