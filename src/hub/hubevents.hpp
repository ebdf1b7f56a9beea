#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "realtime/socket.hpp"

namespace hub {

// Whose connection it is. The /ws admission gives the session (the digest of a well-formed
// token); the hub's registration adds the session's user once it has found both rows. After the
// connection is submitted only the hub's thread changes it, and only the hub and the helpers it
// waits for during a registration read it.
struct ConnectionIdentity {
  std::optional<std::string> sessionId;  // stored form of the session token (its digest)
  std::optional<std::string> userId;

  bool Known() const { return sessionId && userId; }
};

// A dashboard connection as the hub sees it: its write side and its identity.
class HubConnection : public realtime::SocketConnection {
 public:
  const ConnectionIdentity& Identity() const { return identity_; }
  // The user the registration found for the session, or none; on the hub's thread.
  void SetUserId(std::optional<std::string> userId) { identity_.userId = std::move(userId); }

 protected:
  explicit HubConnection(ConnectionIdentity identity) : identity_(std::move(identity)) {}

 private:
  ConnectionIdentity identity_;
};

enum class HubEventKind { Register, Message, Unregister };

struct HubEvent {
  HubEventKind kind = HubEventKind::Message;
  std::shared_ptr<HubConnection> conn;
  std::string message;  // the text frame, for Message
  // Run by the hub as soon as it takes the event, before handling it: this is where the
  // connection goes on (its next read, or closing its socket after Unregister).
  std::function<void()> taken;
};

using SubmitHubEvent = std::function<void(HubEvent)>;

// The hub's single FIFO. A connection has at most a few messages and its registration or end
// waiting in it at a time (see wsserver::WebSocketSession), so the queue stays bounded by the open
// connections.
class HubQueue {
 public:
  // Dropped once the queue is closed.
  void Push(HubEvent event);
  // Waits for the oldest event; none once the queue is closed (events still waiting are dropped).
  std::optional<HubEvent> Pop();
  // The oldest event if one waits now; none otherwise or once the queue is closed.
  std::optional<HubEvent> TryPop();
  // Moves the events of this kind waiting at the front, up to the first of another kind, onto
  // `taken` until it holds `most`, without waiting.
  void PopFollowing(HubEventKind kind, size_t most, std::vector<HubEvent>& taken);
  void Close();
  // Events waiting now.
  size_t Size() const;

 private:
  // Under the lock, with an event waiting.
  HubEvent popFront();

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<HubEvent> events_;
  bool closed_ = false;
};

}  // namespace hub
