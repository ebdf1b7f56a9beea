/*
 * Checks that the registry keeps clients in the order they were added, identifies them by
 * connection and not by session or user, and hands out a copied list that shares the clients. The
 * test walks one registry through adding, removing and emptying, so each expectation builds on the
 * steps before it.
 */
#include "realtime/registry.hpp"

#include <gtest/gtest.h>

#include "support/registeredclients.hpp"

namespace {

// Reduces the registry to its user ids in list order, so one comparison covers both membership and
// order.
std::vector<std::string> registeredUsers(const realtime::Registry& registry) {
  std::vector<std::string> users;
  for (const auto& client : registry.Clients()) users.push_back(client->UserId);
  return users;
}

TEST(SocketClientRegistry, KeepsRegistrationOrderAndRemovesByConnection) {
  realtime::Registry registry;
  auto tab1 = std::make_shared<sockettest::FakeConnection>();
  auto tab2 = std::make_shared<sockettest::FakeConnection>();
  auto other = std::make_shared<sockettest::FakeConnection>();
  auto add = [&registry](std::string user, std::shared_ptr<sockettest::FakeConnection> conn) {
    registry.Add(std::make_shared<const realtime::SocketClient>(realtime::SocketClient{"s", user, conn}));
  };
  add("a", tab1);
  add("b", tab2);  // same session in a second tab: a second entry, not a replacement
  add("c", other);
  EXPECT_EQ(registeredUsers(registry), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(registry.Contains(tab2.get()));

  auto snapshot = registry.Clients();
  registry.Remove(tab2.get());
  EXPECT_EQ(registeredUsers(registry), (std::vector<std::string>{"a", "c"}));
  EXPECT_FALSE(registry.Contains(tab2.get()));
  EXPECT_EQ(snapshot.size(), 3u);  // a copy taken earlier is not changed

  sockettest::FakeConnection unknown;
  // Removing a connection that was never added leaves the entries as they are.
  registry.Remove(&unknown);
  EXPECT_EQ(registeredUsers(registry), (std::vector<std::string>{"a", "c"}));

  // A client removed from the registry stays writable through the old copy.
  EXPECT_TRUE(snapshot[1]->SendMessage({base::SentCmd::InitUserSocketConnection, nullptr}));
  // The frame reached tab2 because the snapshot still shares ownership of the client, and the
  // client keeps its connection.
  EXPECT_EQ(tab2->frames.size(), 1u);

  registry.Remove(tab1.get());
  registry.Remove(other.get());
  EXPECT_TRUE(registry.Clients().empty());
  EXPECT_FALSE(registry.Contains(tab1.get()));
}

}  // namespace
