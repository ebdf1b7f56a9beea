/*
 * Serves the dashboards' websocket connections from one event loop: SubmitToHub queues an event,
 * and RunHub takes the events one by one to register a connection, run a message's command or
 * unregister. Registration checks the session in the database, adds the connection to the client
 * cache and to the hub's own set, and sends the initial state. Messages are served only for
 * connections in that set. The set has no lock, so RunHub must run on a single thread.
 */
#include "socketserver/hub.hpp"

#include <spdlog/spdlog.h>

#include <exception>
#include <unordered_set>

#include "modules/cache/socketclient.hpp"
#include "modules/database/database.hpp"
#include "modules/database/records.hpp"
#include "modules/grouptasks/stepsnapshot.hpp"
#include "modules/logger/activitylog.hpp"
#include "modules/utils/globals.hpp"
#include "modules/utils/time.hpp"
#include "modules/utils/utils.hpp"
#include "socketclients/delivery.hpp"
#include "socketclients/permissions.hpp"
#include "socketclients/presence.hpp"
#include "socketclients/snapshot.hpp"
#include "socketserver/commandtable.hpp"
#include "socketserver/envelope.hpp"

namespace socketserver {

namespace {

constexpr uint16_t logDashboardConnected = 0;
constexpr uint16_t logDashboardDisconnected = 18;

// A function-local static is constructed on first use, and thread-safely, so SubmitToHub may be
// called before RunHub has started.
HubQueue& events() {
  static HubQueue queue;
  return queue;
}

const PermissionCheck& permissionCheck() {
  static const PermissionCheck check{socketclients::HasPermission, socketclients::HasXYPermission};
  return check;
}

// No registered client exists at this point, so a temporary one with empty ids is made just to
// send the close message.
void refuseUnauthorized(const std::shared_ptr<HubConnection>& conn) {
  structs::SocketClient{.SessionId = {}, .UserId = {}, .Conn = conn}.SendUnauthorizedCloseMessage();
}

// The connections in the registry. Only the hub adds and removes registry entries, so its own set
// answers "is this one registered?" without copying the registry for every message.
std::unordered_set<const HubConnection*>& registered() {
  // The raw pointers serve as identity and own nothing. An entry has to go before its connection
  // is destroyed, or a later connection at the same address would pass as registered.
  static std::unordered_set<const HubConnection*> connections;
  return connections;
}

bool isRegistered(const HubConnection& conn) { return registered().contains(&conn); }

void registerConnection(const std::shared_ptr<HubConnection>& conn) {
  const ConnectionIdentity& identity = conn->Identity();
  if (!identity.Known()) return refuseUnauthorized(conn);
  const std::string& sessionId = *identity.sessionId;
  const std::string& userId = *identity.userId;

  database::Result found =
      database::DB.Query("SELECT " + database::UserSessionColumns + " FROM user_sessions WHERE id = ?", {sessionId});
  if (!found.ok()) spdlog::error("Failed to get user session, err: {}", found.error);
  // A failed query is refused like a missing session: without a row nothing shows that the session
  // exists.
  if (!found.ok() || found.rows.empty()) return refuseUnauthorized(conn);
  structs::UserSession session = database::UserSessionFromRow(found.rows.front());
  // The comparison is strict, so a session that expires at exactly this moment is still accepted.
  if (utils::Now() > session.ExpiresAt) {
    refuseUnauthorized(conn);
    database::DB.Exec("DELETE FROM user_sessions WHERE id = ?", {sessionId});
    return;
  }

  auto client = std::make_shared<const structs::SocketClient>(
      structs::SocketClient{.SessionId = sessionId, .UserId = userId, .Conn = conn});
  // The cache entry and the set entry belong together: handleMessage accepts messages by the set,
  // and unregisterConnection removes both.
  cache::AddSocketClient(sessionId, client);
  registered().insert(conn.get());
  // Each accepted connection extends its session. A failed renewal is only logged, and the
  // connection carries on.
  if (database::Result renewed = database::DB.Exec(
          "UPDATE user_sessions SET last_used = ?, expires_at = ? WHERE id = ?",
          {utils::Now(), utils::GetSessionExpiresAtTime(), sessionId});
      !renewed.ok()) {
    spdlog::error("Failed to renew user session, err: {}", renewed.error);
  }
  boost::json::value initialState =
      socketclients::BuildInitUserSocketConnection(userId, grouptasks::GetAllGroupTasksSteps);
  client->SendMessage({.Cmd = utils::SentCmdInitUserSocketConnection, .Body = std::move(initialState)});
  socketclients::UpdateConnectedUsers(userId);
  socketclients::UpdateUserSessionsForUser(userId, sessionId);
  logger::AddSystemLog(logDashboardConnected, {{"userId", userId}});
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
  // A message can still be queued when its connection has been refused, closed or unregistered,
  // and must not run a command then. Known also guards the two ids dereferenced below.
  if (!identity.Known() || conn.Closed() || !isRegistered(conn)) {
    spdlog::debug("Dropped a message from a connection that is not served");
    return;
  }
  const Command* command = FindCommand(message->Cmd);
  if (!command) {
    spdlog::error("Received unknown message: {}", DescribeForLog(*message));
    return;
  }
  // The ids come from the connection's identity and not from the message, so the permission check
  // applies to the user who connected.
  Sender sender{.userId = *identity.userId, .sessionId = *identity.sessionId};
  switch (RunCommand(*command, sender, message->Body, permissionCheck())) {
    case CommandOutcome::Handled: break;
    case CommandOutcome::Unhandled: spdlog::error("Received unknown message: {}", DescribeForLog(*message)); break;
    case CommandOutcome::Refused: socketclients::SendErrorMessageNoPermissions(sender.sessionId); break;
    case CommandOutcome::Malformed:
      spdlog::error("Dropped message of cmd {}: a body field is missing or of the wrong type", message->Cmd);
      break;
  }
}

void unregisterConnection(const HubConnection& conn) {
  cache::DeleteClientByConn(&conn);
  // Erasing a pointer that is not in the set does nothing, so this also suits a connection refused
  // at registration.
  registered().erase(&conn);
  const ConnectionIdentity& identity = conn.Identity();
  if (!identity.Known()) return;
  const std::string& userId = *identity.userId;
  // Read once, so that last_online and updated_at get the same value.
  utils::Time now = utils::Now();
  if (database::Result updated =
          database::DB.Exec("UPDATE users SET last_online = ?, updated_at = ? WHERE id = ?", {now, now, userId});
      !updated.ok()) {
    spdlog::error("Failed to update last online time, err: {}", updated.error);
  }
  socketclients::UpdateUserSessionsForUser(userId, *identity.sessionId);
  socketclients::UpdateConnectedUsers(userId);
  logger::AddSystemLog(logDashboardDisconnected, {{"userId", userId}});
}

void handle(const HubEvent& event) {
  switch (event.kind) {
    case HubEventKind::Register: return registerConnection(event.conn);
    case HubEventKind::Message: return handleMessage(*event.conn, event.message);
    case HubEventKind::Unregister: return unregisterConnection(*event.conn);
  }
}

}  // namespace

void SubmitToHub(HubEvent event) { events().Push(std::move(event)); }

void RunHub() {
  for (;;) {
    HubEvent event = events().Pop();
    // Called before the event is handled, so the callback does not wait for that work. It runs
    // outside the try, so it must not throw.
    if (event.taken) event.taken();
    try {
      handle(event);
    } catch (const std::exception& e) {
      // One failing event must not end the hub, which every dashboard depends on.
      spdlog::error("Failed to handle a ws event, err: {}", e.what());
    }
  }
}

}  // namespace socketserver
