#include "realtime/registry.hpp"

#include <gtest/gtest.h>

#include "support/registeredclients.hpp"

namespace {

std::vector<std::string> registeredUsers() {
  std::vector<std::string> users;
  for (const auto& client : realtime::GetSocketClients()) users.push_back(client->UserId);
  return users;
}

TEST(SocketClientRegistry, KeepsRegistrationOrderAndRemovesByConnection) {
  auto tab1 = std::make_shared<sockettest::FakeConnection>();
  auto tab2 = std::make_shared<sockettest::FakeConnection>();
  auto other = std::make_shared<sockettest::FakeConnection>();
  auto add = [](std::string user, std::shared_ptr<sockettest::FakeConnection> conn) {
    realtime::AddSocketClient("s",
                              std::make_shared<const realtime::SocketClient>(realtime::SocketClient{"s", user, conn}));
  };
  add("a", tab1);
  add("b", tab2);  // same session in a second tab: a second entry, not a replacement
  add("c", other);
  EXPECT_EQ(registeredUsers(), (std::vector<std::string>{"a", "b", "c"}));

  auto snapshot = realtime::GetSocketClients();
  realtime::DeleteClientByConn(tab2.get());
  EXPECT_EQ(registeredUsers(), (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(snapshot.size(), 3u);  // a copy taken earlier is not changed

  sockettest::FakeConnection unknown;
  realtime::DeleteClientByConn(&unknown);
  EXPECT_EQ(registeredUsers(), (std::vector<std::string>{"a", "c"}));

  // A client removed from the registry stays writable through the old copy.
  EXPECT_TRUE(snapshot[1]->SendMessage({base::SentCmd::InitUserSocketConnection, nullptr}));
  EXPECT_EQ(tab2->frames.size(), 1u);

  realtime::DeleteClientByConn(tab1.get());
  realtime::DeleteClientByConn(other.get());
  EXPECT_TRUE(realtime::GetSocketClients().empty());
}

}  // namespace
