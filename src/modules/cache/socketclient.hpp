#pragma once

#include <memory>
#include <string>
#include <vector>

#include "modules/structs/socket.hpp"

namespace cache {

using SocketClientRef = std::shared_ptr<const structs::SocketClient>;

// The registry of registered dashboard connections, in registration order. Only the hub adds
// and removes; every delivery walks a copy taken with GetSocketClients, outside the lock.
void AddSocketClient(const std::string& sessionId, SocketClientRef client);
void DeleteClientByConn(const structs::SocketConnection* conn);
std::vector<SocketClientRef> GetSocketClients();

}  // namespace cache
