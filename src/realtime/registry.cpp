/*
 * Keeps registered connections twice under one lock, as an ordered list to copy and a set for
 * lookups, which Add and Remove change together.
 */
#include "realtime/registry.hpp"

#include <algorithm>
#include <mutex>

namespace realtime {

void Registry::Add(SocketClientRef client) {
  std::unique_lock lock(mutex_);
  // Reads the pointer before the next line moves client away.
  connections_.insert(client->Conn.get());
  clients_.push_back(std::move(client));
}

void Registry::Remove(const SocketConnection* conn) {
  std::unique_lock lock(mutex_);
  auto entry = std::find_if(clients_.begin(), clients_.end(),
                            [&](const SocketClientRef& client) { return client->Conn.get() == conn; });
  // An unknown or already removed connection changes nothing.
  if (entry == clients_.end()) return;
  clients_.erase(entry);
  connections_.erase(conn);
}

bool Registry::Contains(const SocketConnection* conn) const {
  std::shared_lock lock(mutex_);
  return connections_.contains(conn);
}

std::vector<SocketClientRef> Registry::Clients() const {
  std::shared_lock lock(mutex_);
  return clients_;
}

}  // namespace realtime
