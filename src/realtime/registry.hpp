#pragma once

#include <memory>
#include <string>
#include <vector>

#include "realtime/socket.hpp"

namespace realtime {

using SocketClientRef = std::shared_ptr<const realtime::SocketClient>;

// The registry of registered dashboard connections, in registration order. Only the hub adds
// and removes; every delivery walks a copy taken with GetSocketClients, outside the lock.
void AddSocketClient(const std::string& sessionId, SocketClientRef client);
void DeleteClientByConn(const realtime::SocketConnection* conn);
std::vector<SocketClientRef> GetSocketClients();

}  // namespace realtime
