#include "realtime/goingaway.hpp"

#include <thread>
#include <vector>

namespace realtime {

namespace {

// Short beside a close handshake; the registry is read once per period.
constexpr std::chrono::milliseconds checkPeriod{10};

}  // namespace

bool CloseEveryDashboard(const Registry& registry, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const std::vector<SocketClientRef> clients = registry.Clients();
    if (clients.empty()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // A connection already closing (a logout's 4002, a dropped peer) keeps its own close.
    for (const auto& client : clients) {
      if (client->Conn && !client->Conn->Closed()) client->SendGoingAwayMessage();
    }
    std::this_thread::sleep_for(checkPeriod);
  }
}

}  // namespace realtime
