#include "realtime/registry.hpp"

#include <algorithm>
#include <mutex>
#include <shared_mutex>

namespace realtime {

namespace {
std::shared_mutex mu;
std::vector<SocketClientRef> socketClients;
}  // namespace

// The session id is not a key: one session may be open in several tabs.
void AddSocketClient(const std::string& /*sessionId*/, SocketClientRef client) {
  std::unique_lock lock(mu);
  socketClients.push_back(std::move(client));
}

void DeleteClientByConn(const realtime::SocketConnection* conn) {
  std::unique_lock lock(mu);
  auto entry = std::find_if(socketClients.begin(), socketClients.end(),
                            [&](const SocketClientRef& client) { return client->Conn.get() == conn; });
  if (entry != socketClients.end()) socketClients.erase(entry);
}

std::vector<SocketClientRef> GetSocketClients() {
  std::shared_lock lock(mu);
  return socketClients;
}

}  // namespace realtime
