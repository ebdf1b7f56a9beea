#include "realtime/presence.hpp"

#include <gtest/gtest.h>

#include "support/logtestsupport.hpp"
#include "support/registeredclients.hpp"

namespace {

// Without a database LastOnline reads as never set and no session row is found; the online
// state comes from the registry alone.
TEST(Presence, ConnectedUsersCountsEveryConnection) {
  logtest::ConsoleCapture quiet;
  sockettest::RegisteredClients clients{{{"S1", "A"}, {"S1", "A"}, {"S3", "B"}}};
  struct Case {
    std::string userId;
    int status;
  };
  for (const Case& c : std::vector<Case>{{"A", 1}, {"C", 0}}) {
    realtime::UpdateConnectedUsers(c.userId);
    std::string expected = R"({"Cmd":2,"Body":{"WebSocketUsersCount":3,"UserId":")" + c.userId +
                           R"(","ConnectionStatus":)" + std::to_string(c.status) +
                           R"(,"LastOnline":"0001-01-01T00:00:00Z"}})";
    for (size_t i = 0; i < clients.size(); ++i) EXPECT_EQ(clients[i].texts().back(), expected) << c.userId;
  }
}

TEST(Presence, UserGoesOfflineWithTheLastConnection) {
  logtest::ConsoleCapture quiet;
  sockettest::RegisteredClients others{{{"S3", "B"}}};
  {
    sockettest::RegisteredClients tabs{{{"S1", "A"}, {"S2", "A"}}};
    realtime::DeleteClientByConn(&tabs[0]);
    realtime::UpdateConnectedUsers("A");  // the second tab is still open
    EXPECT_NE(others[0].texts().back().find(R"("WebSocketUsersCount":2,"UserId":"A","ConnectionStatus":1)"),
              std::string::npos);
  }
  realtime::UpdateConnectedUsers("A");
  EXPECT_NE(others[0].texts().back().find(R"("WebSocketUsersCount":1,"UserId":"A","ConnectionStatus":0)"),
            std::string::npos);
}

TEST(Presence, SessionListSkipsTheCausingSession) {
  logtest::ConsoleCapture quiet;
  sockettest::RegisteredClients clients{{{"S1", "A"}, {"S2", "A"}, {"S3", "B"}}};
  realtime::UpdateUserSessionsForUser("A", "S1");
  EXPECT_TRUE(clients[0].frames.empty());
  EXPECT_EQ(clients[1].texts(), std::vector<std::string>{R"({"Cmd":9,"Body":null})"});  // no rows: null
  EXPECT_TRUE(clients[2].frames.empty());
}

}  // namespace
