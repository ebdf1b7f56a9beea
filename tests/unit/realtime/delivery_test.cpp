/*
 * Checks which connections each tested method of realtime::Delivery reaches. Dashboards builds a
 * Registry with four recording clients and a Delivery over it; a test makes a delivery, and
 * textReceivers and closeReceivers then turn what the clients recorded into sets of indexes to
 * compare. Clients keep what they received, so each case starts from a new Dashboards. With the
 * database closed, deliveries that need a lookup are covered only in their failing form.
 */
#include "realtime/delivery.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "support/logtestsupport.hpp"
#include "support/registeredclients.hpp"

namespace {

// A1 and A2: user A in session S1 (two tabs); A3: user A in session S2; B1: user B.
enum { A1, A2, A3, B1 };

// The database is never opened: every role, permission and session lookup fails.
struct Dashboards {
  // Members are built in the order they are declared: the repositories take the database, delivery
  // takes the registry and the repositories, and the clients take the registry, so each must stay
  // below what it uses.
  store::Database closed;
  store::UsersRepository users{closed};
  store::RolesRepository roles{closed};
  realtime::Registry registry;
  realtime::Delivery delivery{registry, users, roles};
  // The order must match the enum above, whose values serve as indexes into clients.
  sockettest::RegisteredClients clients{registry, {{"S1", "A"}, {"S1", "A"}, {"S2", "A"}, {"S3", "B"}}};

  std::set<int> textReceivers() {
    std::set<int> out;
    for (size_t i = 0; i < clients.size(); ++i) {
      if (clients[i].frames.empty()) continue;
      // The set of indexes would hide a duplicate, so a second frame to the same connection is
      // caught here.
      EXPECT_EQ(clients[i].frames.size(), 1u) << "connection " << i;
      out.insert(static_cast<int>(i));
    }
    return out;
  }

  std::set<int> closeReceivers() {
    std::set<int> out;
    for (size_t i = 0; i < clients.size(); ++i) {
      if (clients[i].closeCodes.empty()) continue;
      EXPECT_EQ(clients[i].closeCodes, std::vector<uint16_t>{4002}) << "connection " << i;
      out.insert(static_cast<int>(i));
    }
    return out;
  }
};

const realtime::SendSocketMessage message{base::SentCmd::DeleteScanner, boost::json::object{{"Id", "x"}}};
const std::string messageText = R"({"Cmd":12,"Body":{"Id":"x"}})";

TEST(Deliveries, ChooseTheirReceivers) {
  struct Case {
    const char* name;
    std::function<void(const realtime::Delivery&)> deliver;
    std::set<int> receivers;
  };
  const std::vector<Case> cases = {
      {"broadcast", [](const realtime::Delivery& d) { d.BroadcastMessage(message); }, {A1, A2, A3, B1}},
      {"all but session S1",
       [](const realtime::Delivery& d) { d.BroadcastMessageExceptUserSessionId("S1", message); },
       {A3, B1}},
      {"all but user A", [](const realtime::Delivery& d) { d.BroadcastMessageExceptUserId("A", message); }, {B1}},
      {"user A but session S1", [](const realtime::Delivery& d) { d.SendMessageToUser("A", "S1", message); }, {A3}},
      {"user A", [](const realtime::Delivery& d) { d.SendMessageToUser("A", "", message); }, {A1, A2, A3}},
      {"unknown user", [](const realtime::Delivery& d) { d.SendMessageToUser("C", "", message); }, {}},
      {"session S1", [](const realtime::Delivery& d) { d.SendMessageOnlyToSessionId("S1", message); }, {A1, A2}},
      // Without a database the lookups find nobody.
      {"role lookup failed", [](const realtime::Delivery& d) { d.SendMessageToUsersByRoleId("r", message); }, {}},
      {"permission lookup failed",
       [](const realtime::Delivery& d) { d.BroadcastMessageToUsersWithPermission("scanner.use_scanners", message); },
       {}},
  };
  logtest::ConsoleCapture quiet;
  for (const auto& c : cases) {
    Dashboards dashboards;
    c.deliver(dashboards.delivery);
    EXPECT_EQ(dashboards.textReceivers(), c.receivers) << c.name;
    for (int i : c.receivers) EXPECT_EQ(dashboards.clients[i].frames.at(0)->Text(), messageText) << c.name;
    EXPECT_TRUE(dashboards.closeReceivers().empty()) << c.name;
  }
}

TEST(Deliveries, EncodeOnceForAllReceivers) {
  Dashboards d;
  d.delivery.BroadcastMessage(message);
  // Compares the frame pointers, not their text: one frame encoded once is shared by all four
  // connections, while equal copies would fail.
  for (int i : {A2, A3, B1}) EXPECT_EQ(d.clients[i].frames.at(0), d.clients[A1].frames.at(0));
}

TEST(Deliveries, NoPermissionsGoesToTheSenderSessionOnly) {
  Dashboards d;
  d.delivery.SendErrorMessageNoPermissions("S1");
  EXPECT_EQ(d.textReceivers(), (std::set<int>{A1, A2}));
  EXPECT_EQ(d.clients[A1].frames.at(0)->Text(), R"({"Cmd":25,"Body":null})");
}

TEST(Deliveries, AFailedWriteDoesNotStopTheOthers) {
  Dashboards d;
  // Closing A1 directly, past Delivery, makes the later text write to it fail; the other three
  // must still be reached.
  d.clients[A1].WriteClose(4002);
  d.clients[A1].closeCodes.clear();
  d.delivery.BroadcastMessage(message);
  EXPECT_EQ(d.textReceivers(), (std::set<int>{A2, A3, B1}));
}

TEST(Deliveries, CloseASession) {
  Dashboards d;
  d.delivery.CloseAllUserSessionConnections("S1");
  // A3 belongs to the same user but to session S2, so it stays open.
  EXPECT_EQ(d.closeReceivers(), (std::set<int>{A1, A2}));
  EXPECT_TRUE(d.textReceivers().empty());
}

TEST(Deliveries, CloseEveryConnectionOfAUser) {
  Dashboards d;
  logtest::ConsoleCapture console;
  d.delivery.CloseAndDeleteAllUserConnections("A");
  // Closing does not depend on the deletion: all three connections of A are closed although the
  // session rows cannot be deleted, and B1 is left alone.
  EXPECT_EQ(d.closeReceivers(), (std::set<int>{A1, A2, A3}));
  // The session rows are deleted afterwards; without a database that fails and says so.
  EXPECT_NE(console.text().find("error Failed to delete user sessions"), std::string::npos);
}

}  // namespace
