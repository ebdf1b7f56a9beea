#pragma once

#include <memory>
#include <shared_mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "realtime/socket.hpp"

namespace realtime {

using SocketClientRef = std::shared_ptr<const SocketClient>;

// The registered dashboard connections, in registration order. Only the hub adds and removes;
// every delivery walks a copy taken with Clients, outside the lock.
class Registry {
 public:
  // The session id is not a key: one session may be open in several tabs.
  void Add(SocketClientRef client);
  void Remove(const SocketConnection* conn);
  bool Contains(const SocketConnection* conn) const;
  std::vector<SocketClientRef> Clients() const;

 private:
  mutable std::shared_mutex mutex_;
  std::vector<SocketClientRef> clients_;
  std::unordered_set<const SocketConnection*> connections_;  // answers Contains without a copy
};

}  // namespace realtime
