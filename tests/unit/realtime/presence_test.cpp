/*
 * Checks the presence messages that connected clients receive: the connection count together with
 * one user's online state, and the session list of one user. The fixture builds Registry, Delivery
 * and Presence over a closed database, and RegisteredClients adds fake connections whose recorded
 * frames are compared.
 */
#include "realtime/presence.hpp"

#include <gtest/gtest.h>

#include "support/logtestsupport.hpp"
#include "support/registeredclients.hpp"

namespace {

// The database is never opened: LastOnline reads as never set and no session row is found, so
// the online state comes from the registry alone.
class Presence : public ::testing::Test {
 protected:
  logtest::ConsoleCapture quiet;
  // The order of the members matters: they are built from top to bottom and destroyed in reverse,
  // and the ones below take references to those above.
  store::Database closed;
  store::UsersRepository users{closed};
  store::RolesRepository roles{closed};
  realtime::Registry registry;
  realtime::Delivery delivery{registry, users, roles};
  realtime::Presence presence{registry, delivery, users};
};

TEST_F(Presence, ConnectedUsersCountsEveryConnection) {
  // Two connections share session S1 and user A, yet the count is 3, because connections are
  // counted and not sessions or users. C has no connection, hence status 0.
  sockettest::RegisteredClients clients{registry, {{"S1", "A"}, {"S1", "A"}, {"S3", "B"}}};
  struct Case {
    std::string userId;
    int status;
  };
  for (const Case& c : std::vector<Case>{{"A", 1}, {"C", 0}}) {
    presence.UpdateConnectedUsers(c.userId);
    std::string expected = R"({"Cmd":2,"Body":{"WebSocketUsersCount":3,"UserId":")" + c.userId +
                           R"(","ConnectionStatus":)" + std::to_string(c.status) +
                           R"(,"LastOnline":"0001-01-01T00:00:00Z"}})";
    // The update goes to every client, the user's own connections included.
    for (size_t i = 0; i < clients.size(); ++i) EXPECT_EQ(clients[i].texts().back(), expected) << c.userId;
  }
}

TEST_F(Presence, UserGoesOfflineWithTheLastConnection) {
  sockettest::RegisteredClients others{registry, {{"S3", "B"}}};
  {
    sockettest::RegisteredClients tabs{registry, {{"S1", "A"}, {"S2", "A"}}};
    // Two connections remain, the second tab and the one of B. The second tab leaves when the
    // block ends, which brings the count below down to 1.
    registry.Remove(&tabs[0]);
    presence.UpdateConnectedUsers("A");  // the second tab is still open
    EXPECT_NE(others[0].texts().back().find(R"("WebSocketUsersCount":2,"UserId":"A","ConnectionStatus":1)"),
              std::string::npos);
  }
  presence.UpdateConnectedUsers("A");
  EXPECT_NE(others[0].texts().back().find(R"("WebSocketUsersCount":1,"UserId":"A","ConnectionStatus":0)"),
            std::string::npos);
}

TEST_F(Presence, SessionListSkipsTheCausingSession) {
  sockettest::RegisteredClients clients{registry, {{"S1", "A"}, {"S2", "A"}, {"S3", "B"}}};
  presence.UpdateUserSessionsForUser("A", "S1");
  EXPECT_TRUE(clients[0].frames.empty());
  EXPECT_EQ(clients[1].texts(), std::vector<std::string>{R"({"Cmd":9,"Body":null})"});  // no rows: null
  EXPECT_TRUE(clients[2].frames.empty());
}

}  // namespace
