/*
 * Checks that CloseEveryDashboard closes registered connections with 1001, picks up ones that
 * register while it runs, and reports whether the registry emptied within the limit.
 * LeavingConnection empties the registry from inside WriteClose, whereas the clients of
 * RegisteredClients stay registered and so force the timeout result.
 */
#include "realtime/goingaway.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "support/registeredclients.hpp"

namespace {

using namespace std::chrono_literals;
using Codes = std::vector<uint16_t>;

// A connection whose close the hub has taken at once: it leaves the registry as it is closed,
// and may bring in a dashboard that registers meanwhile.
class LeavingConnection : public sockettest::FakeConnection {
 public:
  LeavingConnection(realtime::Registry& registry, std::function<void()> onClose = {})
      : registry_(registry), onClose_(std::move(onClose)) {}
  bool WriteClose(uint16_t code) override {
    const bool queued = FakeConnection::WriteClose(code);
    // Removal comes before the callback, so this connection has already left when onClose_
    // registers another one.
    registry_.Remove(this);
    if (onClose_) onClose_();
    return queued;
  }

 private:
  realtime::Registry& registry_;
  std::function<void()> onClose_;
};

void add(realtime::Registry& registry, std::shared_ptr<realtime::SocketConnection> conn) {
  registry.Add(std::make_shared<const realtime::SocketClient>(realtime::SocketClient{"s", "u", std::move(conn)}));
}

TEST(CloseEveryDashboard, ClosesEachWith1001IncludingLateOnesUntilTheRegistryIsEmpty) {
  realtime::Registry registry;
  auto late = std::make_shared<LeavingConnection>(registry);
  // The late connection is registered only while first is being closed, so a single pass over the
  // clients present at the start would miss it.
  auto first = std::make_shared<LeavingConnection>(registry, [&] { add(registry, late); });
  auto second = std::make_shared<LeavingConnection>(registry);
  add(registry, first);
  add(registry, second);

  EXPECT_TRUE(realtime::CloseEveryDashboard(registry, 5s));
  EXPECT_EQ(first->closeCodes, Codes{1001});
  EXPECT_EQ(second->closeCodes, Codes{1001});
  EXPECT_EQ(late->closeCodes, Codes{1001});
  // With nothing registered, even a zero limit reports success.
  EXPECT_TRUE(realtime::CloseEveryDashboard(registry, 0ms));
}

TEST(CloseEveryDashboard, GivesUpAfterTheLimitAndKeepsAnEarlierCloseCode) {
  realtime::Registry registry;
  sockettest::RegisteredClients clients(registry, {{"s1", "a"}, {"s2", "b"}});  // never unregistered
  clients[1].WriteClose(4002);

  // A steady clock never jumps back, so the 50 ms lower bound below cannot fail through a change
  // of the system time.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(realtime::CloseEveryDashboard(registry, 50ms));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 50ms);
  EXPECT_EQ(clients[0].closeCodes, Codes{1001});  // once, however often the registry is read
  EXPECT_EQ(clients[1].closeCodes, Codes{4002});
}

}  // namespace
