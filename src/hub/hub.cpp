#include "hub/hub.hpp"

#include <spdlog/spdlog.h>

#include <chrono>
#include <exception>

#include "base/globals.hpp"
#include "hub/envelope.hpp"
#include "logs/logfields.hpp"
#include "realtime/firstframehold.hpp"

namespace hub {

namespace {

void refuseUnauthorized(const std::shared_ptr<HubConnection>& conn) {
  realtime::SocketClient{.SessionId = {}, .UserId = {}, .Conn = conn}.SendUnauthorizedCloseMessage();
}

// The database calls of a burst of registrations run on this many helpers at once beside the
// hub's own thread (the pool opens up to 16 database connections). Each statement is bounded by the
// database time limit; the limit on the whole wait only guards against a helper that hangs.
constexpr size_t registrationHelpers = 4;
constexpr std::chrono::seconds helperLimit{120};
// A burst's presence messages reach every dashboard in a row; a cap keeps each connection's
// queue of them short.
constexpr size_t mostPerBurst = 64;
// Events handled in one run, whose in-memory commands' frames wait for its end.
constexpr size_t mostPerRun = 16;

}  // namespace

Hub::Hub(realtime::Registry& registry, store::UsersRepository& users, const realtime::Presence& presence,
         const realtime::Delivery& delivery, InitialStateBuilder initialStates, const CommandTable& commands,
         PermissionCheck permissions, const logs::ActivityLog& activityLog, const base::Clock& clock,
         metrics::Metrics& metrics, PostWork postWork)
    : registry_(registry),
      users_(users),
      presence_(presence),
      delivery_(delivery),
      initialStates_(std::move(initialStates)),
      commands_(commands),
      permissions_(std::move(permissions)),
      metrics_(metrics),
      activityLog_(activityLog),
      clock_(clock),
      postWork_(std::move(postWork)) {}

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
    // Events already waiting are a run. The frames of the in-memory commands among them go out
    // once the run ends, rather than each command's as it is handled: every network thread wakes
    // once for the run, and a connection takes the run's frames in one write. Before anything
    // that may wait, what is held goes. A lone event's frames go out as they are queued: nothing
    // would join them, and the network threads start on them while the rest are queued.
    for (size_t handled = 1; event; ++handled) {
      inRun_ = handled > 1 || events_.Size() > 0;
      take(std::move(*event));
      event = handled < mostPerRun ? events_.TryPop() : std::nullopt;
    }
    holdWrites(false);
  }
}

void Hub::holdWrites(bool hold) {
  if (!hold)
    heldWrites_.reset();
  else if (!heldWrites_)
    heldWrites_.emplace();
}

void Hub::take(HubEvent event) {
  if (event.kind != HubEventKind::Message) holdWrites(false);  // the database is next
  std::vector<HubEvent> taken;
  taken.push_back(std::move(event));
  const bool registrations = taken.front().kind == HubEventKind::Register;
  if (registrations) events_.PopFollowing(HubEventKind::Register, mostPerBurst, taken);
  for (const HubEvent& each : taken)
    if (each.taken) each.taken();
  try {
    if (!registrations) return Handle(taken.front());
    std::vector<std::shared_ptr<HubConnection>> conns;
    for (HubEvent& registration : taken) conns.push_back(std::move(registration.conn));
    Register(conns);
  } catch (const std::exception& e) {
    // One failing event must not end the hub, which every dashboard depends on.
    spdlog::error("Failed to handle a ws event, err: {}", e.what());
  }
}

void Hub::Handle(const HubEvent& event) {
  switch (event.kind) {
    case HubEventKind::Register:
      return Register({event.conn});
    case HubEventKind::Message:
      return handleMessage(*event.conn, event.message);
    case HubEventKind::Unregister:
      return unregisterConnection(*event.conn);
  }
}

Hub::SessionCheck Hub::checkSession(const HubConnection& conn, base::Time now) const {
  const std::optional<std::string>& sessionId = conn.Identity().sessionId;
  if (!sessionId) return {};
  store::Outcome<std::optional<records::UserSession>> found = users_.FindSessionOfExistingUser(*sessionId);
  if (!found.LogFailure("Failed to get user session") || !*found) return {};
  SessionCheck check{.userId = (*found)->UserId};
  if (now > (*found)->ExpiresAt) {
    // The dashboard is refused either way; a row left behind is refused again next time.
    users_.DeleteSession(*sessionId).Tolerate();
    return check;
  }
  users_.RenewSession(*sessionId, now, now + std::chrono::seconds{base::SessionExpiresAtTime})
      .LogFailure("Failed to renew user session");
  check.admitted = true;
  return check;
}

UserRows Hub::readUserRows(const std::string& userId) const {
  auto found = users_.FindUser(userId);
  found.LogFailure("Failed to get user");
  return {.user = found.ok() && *found ? **found : records::User{}, .sessions = presence_.GetUserSessions(userId)};
}

std::string Hub::readSharedState() const {
  try {
    return initialStates_.shared();
  } catch (const std::exception& e) {
    // The burst's dashboards are registered already: each still gets what was held for it.
    spdlog::error("Failed to handle a ws event, err: {}", e.what());
    return {};
  }
}

void Hub::Register(const std::vector<std::shared_ptr<HubConnection>>& conns) {
  const base::Time now = clock_.Now();
  const std::vector<std::optional<SessionCheck>> checks = RunInParallel<SessionCheck>(
      conns.size(), [this, conns, now](size_t i) { return checkSession(*conns[i], now); }, postWork_,
      registrationHelpers, helperLimit);

  // The registry grows in arrival order. From here to the end of the burst only this thread
  // changes it, so every greeting below sees the registry as it is when the greetings go out.
  std::vector<realtime::SocketClientRef> clients;
  for (size_t i = 0; i < conns.size(); ++i) {
    // A refused connection keeps the user it was found with: its end is recorded like any other.
    conns[i]->SetUserId(checks[i] ? checks[i]->userId : std::nullopt);
    if (!checks[i] || !checks[i]->admitted) {
      refuseUnauthorized(conns[i]);
      continue;
    }
    const ConnectionIdentity& identity = conns[i]->Identity();
    clients.push_back(std::make_shared<const realtime::SocketClient>(
        realtime::SocketClient{.SessionId = *identity.sessionId,
                               .UserId = *identity.userId,
                               .Conn = conns[i],
                               .Hold = std::make_shared<realtime::FirstFrameHold>()}));
    registry_.Add(clients.back());
  }

  if (clients.empty()) return;

  // What the burst's dashboards are shown alike is read once, now that they are all registered:
  // a change made after this read reaches them as a frame that follows their state.
  const auto shared = std::make_shared<const SharedState>(readSharedState());
  // Each dashboard's initial state goes out from the helper that built it, so that a burst holds
  // no more than a few at a time. What other threads (runs, requests) send a registered dashboard
  // meanwhile waits in its hold and follows its state. The presence messages, which reach the
  // whole registry, follow only once the burst is done: each dashboard's first frame is its
  // initial state. The user's row and sessions are read once, for the state and for commands 2
  // and 9: the registry does not change in between.
  const std::vector<std::optional<UserRows>> rows = RunInParallel<UserRows>(
      clients.size(),
      [this, clients, shared](size_t i) {
        const std::string& userId = clients[i]->UserId;
        UserRows read = readUserRows(userId);
        clients[i]->SendFirst(initialStates_.forUser(userId, read, *shared));
        return read;
      },
      postWork_, registrationHelpers, helperLimit);
  for (size_t i = 0; i < clients.size(); ++i) {
    // A dashboard whose state could not be made or sent in time still gets what was held for it.
    if (!rows[i]) {
      clients[i]->SendFirst(nullptr);
      continue;
    }
    const std::string& userId = clients[i]->UserId;
    presence_.AnnounceConnectedUser(userId, rows[i]->user.LastOnline);
    presence_.SendUserSessions(userId, clients[i]->SessionId, rows[i]->sessions);
    activityLog_.Add(logs::SystemEntry::DashboardConnected, {{"userId", userId}});
  }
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
  holdWrites(inRun_ && command->inMemory);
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
