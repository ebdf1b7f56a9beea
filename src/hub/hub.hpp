#pragma once

#include <boost/json/value.hpp>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "base/clock.hpp"
#include "hub/command.hpp"
#include "hub/commandtable.hpp"
#include "hub/hubevents.hpp"
#include "hub/parallelwork.hpp"
#include "hub/sharedstate.hpp"
#include "hub/userrows.hpp"
#include "logs/activitylog.hpp"
#include "platform/metrics/metrics.hpp"
#include "realtime/delivery.hpp"
#include "realtime/presence.hpp"
#include "realtime/registry.hpp"
#include "realtime/writestarthold.hpp"
#include "store/usersrepository.hpp"

namespace hub {

// Command 1 (a dashboard's whole initial state), made in two steps.
struct InitialStateBuilder {
  // What every dashboard is shown alike, read once for a burst of registrations.
  std::function<std::string()> shared;
  // The whole frame for a user, from the user's rows the hub has read already and what the burst's
  // states share; null when it cannot be written.
  std::function<realtime::EncodedFrame(const std::string& userId, const UserRows& rows, const SharedState& shared)>
      forUser;
};

// Takes registrations, messages and disconnections of dashboard connections from one FIFO in
// arrival order and handles each completely before the next, on a thread of its own. It is the
// only part that adds connections to the registry and removes them. Registrations waiting one
// after another are handled as one burst, whose database work runs at once on helpers.
class Hub {
 public:
  Hub(realtime::Registry& registry, store::UsersRepository& users, const realtime::Presence& presence,
      const realtime::Delivery& delivery, InitialStateBuilder initialStates, const CommandTable& commands,
      PermissionCheck permissions, const logs::ActivityLog& activityLog, const base::Clock& clock,
      metrics::Metrics& metrics, PostWork postWork);
  ~Hub();
  Hub(const Hub&) = delete;
  Hub& operator=(const Hub&) = delete;

  // Any thread. Dropped after Stop.
  void Submit(HubEvent event);
  // Start and Stop are called from one thread (the process's start-up and shutdown).
  // Starts the hub's thread; once.
  void Start();
  // The event being handled finishes, the thread is joined; events not yet taken are dropped.
  void Stop();

  // Handles one event completely on the calling thread (the hub's thread calls it for each event
  // it takes, after running the event's `taken`).
  void Handle(const HubEvent& event);
  // Registers connections whose registrations arrived one after another, in that order.
  void Register(const std::vector<std::shared_ptr<HubConnection>>& conns);

  // Events submitted and not yet taken; any thread.
  size_t QueueLength() const { return events_.Size(); }

 private:
  void run();
  void take(HubEvent event);
  // Whether the frames of what is handled next wait for the end of the run (see run()).
  void holdWrites(bool hold);
  // What the connection's session allows now: its user, when the session and the user exist, and
  // whether it may register (an unexpired session, renewed here). Runs on a helper and tolerates
  // running twice.
  struct SessionCheck {
    std::optional<std::string> userId;
    bool admitted = false;
  };
  SessionCheck checkSession(const HubConnection& conn, base::Time now) const;
  UserRows readUserRows(const std::string& userId) const;
  // The shared part of the burst's initial states; empty when it could not be made (logged).
  std::string readSharedState() const;
  void handleMessage(const HubConnection& conn, const std::string& text);
  void unregisterConnection(const HubConnection& conn);

  realtime::Registry& registry_;
  store::UsersRepository& users_;
  const realtime::Presence& presence_;
  const realtime::Delivery& delivery_;
  const InitialStateBuilder initialStates_;
  const CommandTable& commands_;
  const PermissionCheck permissions_;
  metrics::Metrics& metrics_;
  const logs::ActivityLog& activityLog_;
  const base::Clock& clock_;
  const PostWork postWork_;

  HubQueue events_;
  // The hub's thread only.
  bool inRun_ = false;  // the event being handled is one of several that were waiting
  std::optional<realtime::WriteStartHold> heldWrites_;
  std::thread thread_;
};

}  // namespace hub
