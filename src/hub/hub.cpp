#include "hub/hub.hpp"

#include <spdlog/spdlog.h>

#include <chrono>
#include <exception>

#include "base/globals.hpp"
#include "hub/envelope.hpp"
#include "logs/logfields.hpp"

namespace hub {

namespace {

void refuseUnauthorized(const std::shared_ptr<HubConnection>& conn) {
  realtime::SocketClient{.SessionId = {}, .UserId = {}, .Conn = conn}.SendUnauthorizedCloseMessage();
}

}  // namespace

Hub::Hub(realtime::Registry& registry, store::UsersRepository& users, const realtime::Presence& presence,
         const realtime::Delivery& delivery, SnapshotBuilder buildSnapshot, const CommandTable& commands,
         PermissionCheck permissions, const logs::ActivityLog& activityLog, const base::Clock& clock,
         metrics::Metrics& metrics)
    : registry_(registry),
      users_(users),
      presence_(presence),
      delivery_(delivery),
      buildSnapshot_(std::move(buildSnapshot)),
      commands_(commands),
      permissions_(std::move(permissions)),
      metrics_(metrics),
      activityLog_(activityLog),
      clock_(clock) {}

Hub::~Hub() { Stop(); }

void Hub::Submit(HubEvent event) { events_.Push(std::move(event)); }

void Hub::Start() {
  thread_ = std::thread([this] { run(); });
}

void Hub::Stop() {
  events_.Close();
  if (thread_.joinable()) thread_.join();
}

void Hub::run() {
  while (std::optional<HubEvent> event = events_.Pop()) {
    if (event->taken) event->taken();
    try {
      Handle(*event);
    } catch (const std::exception& e) {
      // One failing event must not end the hub, which every dashboard depends on.
      spdlog::error("Failed to handle a ws event, err: {}", e.what());
    }
  }
}

void Hub::Handle(const HubEvent& event) {
  switch (event.kind) {
    case HubEventKind::Register:
      return registerConnection(event.conn);
    case HubEventKind::Message:
      return handleMessage(*event.conn, event.message);
    case HubEventKind::Unregister:
      return unregisterConnection(*event.conn);
  }
}

void Hub::registerConnection(const std::shared_ptr<HubConnection>& conn) {
  const ConnectionIdentity& identity = conn->Identity();
  if (!identity.Known()) return refuseUnauthorized(conn);
  const std::string& sessionId = *identity.sessionId;
  const std::string& userId = *identity.userId;

  store::Outcome<std::optional<records::UserSession>> found = users_.FindSession(sessionId);
  if (!found.LogFailure("Failed to get user session") || !*found) return refuseUnauthorized(conn);
  base::Time now = clock_.Now();
  if (now > (*found)->ExpiresAt) {
    refuseUnauthorized(conn);
    // The dashboard is refused either way; a row left behind is refused again next time.
    users_.DeleteSession(sessionId).Tolerate();
    return;
  }

  auto client = std::make_shared<const realtime::SocketClient>(
      realtime::SocketClient{.SessionId = sessionId, .UserId = userId, .Conn = conn});
  registry_.Add(client);
  users_.RenewSession(sessionId, now, now + std::chrono::seconds{base::SessionExpiresAtTime})
      .LogFailure("Failed to renew user session");
  client->SendEncoded(realtime::EncodeSocketMessage(base::SentCmd::InitUserSocketConnection, buildSnapshot_(userId)));
  presence_.UpdateConnectedUsers(userId);
  presence_.UpdateUserSessionsForUser(userId, sessionId);
  activityLog_.Add(logs::SystemEntry::DashboardConnected, {{"userId", userId}});
}

void Hub::handleMessage(const HubConnection& conn, const std::string& text) {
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
  if (!identity.Known() || conn.Closed() || !registry_.Contains(&conn)) {
    spdlog::debug("Dropped a message from a connection that is not served");
    return;
  }
  const Command* command = commands_.Find(message->Cmd);
  if (!command) {
    spdlog::error("Received unknown message: {}", DescribeForLog(*message));
    return;
  }
  Sender sender{.userId = *identity.userId, .sessionId = *identity.sessionId};
  // Every line written while the command runs is about its sender.
  logs::FieldScope senderField{{"userId", sender.userId}};
  const auto started = std::chrono::steady_clock::now();
  const CommandOutcome outcome = RunCommand(*command, sender, message->Body, permissions_);
  metrics_.ObserveCommand(message->Cmd, std::chrono::steady_clock::now() - started);
  switch (outcome) {
    case CommandOutcome::Handled:
      break;
    case CommandOutcome::Unhandled:
      spdlog::error("Received unknown message: {}", DescribeForLog(*message));
      break;
    case CommandOutcome::Refused:
      delivery_.SendErrorMessageNoPermissions(sender.sessionId);
      break;
    case CommandOutcome::Malformed:
      spdlog::error("Dropped message of cmd {}: a body field is missing, of the wrong type or out of range",
                    message->Cmd);
      break;
    case CommandOutcome::Unknown:
      spdlog::info("Ignored message of cmd {}: what it names does not exist", message->Cmd);
      break;
  }
}

void Hub::unregisterConnection(const HubConnection& conn) {
  registry_.Remove(&conn);
  const ConnectionIdentity& identity = conn.Identity();
  if (!identity.Known()) return;
  const std::string& userId = *identity.userId;
  users_.SetLastOnline(userId, clock_.Now()).LogFailure("Failed to update last online time");
  presence_.UpdateUserSessionsForUser(userId, *identity.sessionId);
  presence_.UpdateConnectedUsers(userId);
  activityLog_.Add(logs::SystemEntry::DashboardDisconnected, {{"userId", userId}});
}

}  // namespace hub
