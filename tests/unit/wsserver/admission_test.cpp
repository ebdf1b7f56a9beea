#include "wsserver/admission.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/crypto/hashing.hpp"
#include "support/logtestsupport.hpp"

namespace {

http::Request upgradeRequest(std::string target) {
  http::Request request;
  request.method = "GET";
  request.target = std::move(target);
  request.path = "/ws";
  request.headers = {{"Host", "127.0.0.1"},
                     {"Connection", "keep-alive, Upgrade"},
                     {"Upgrade", "WebSocket"},
                     {"Sec-WebSocket-Key", "dGhlIHNhbXBsZSBub25jZQ=="},
                     {"Sec-WebSocket-Version", "13"}};
  return request;
}

void setHeader(http::Request& request, const std::string& name, const std::string& value) {
  for (auto& [headerName, headerValue] : request.headers)
    if (headerName == name) headerValue = value;
}

void removeHeader(http::Request& request, const std::string& name) {
  std::erase_if(request.headers, [&name](const auto& header) { return header.first == name; });
}

TEST(IsWebSocketUpgrade, NeedsAGetWithBothUpgradeHeaders) {
  EXPECT_TRUE(wsserver::IsWebSocketUpgrade(upgradeRequest("/ws")));

  http::Request post = upgradeRequest("/ws");
  post.method = "POST";
  EXPECT_FALSE(wsserver::IsWebSocketUpgrade(post));
  http::Request noConnection = upgradeRequest("/ws");
  removeHeader(noConnection, "Connection");
  EXPECT_FALSE(wsserver::IsWebSocketUpgrade(noConnection));
  http::Request keepAliveOnly = upgradeRequest("/ws");
  setHeader(keepAliveOnly, "Connection", "keep-alive");
  EXPECT_FALSE(wsserver::IsWebSocketUpgrade(keepAliveOnly));
  http::Request otherProtocol = upgradeRequest("/ws");
  setHeader(otherProtocol, "Upgrade", "h2c");
  EXPECT_FALSE(wsserver::IsWebSocketUpgrade(otherProtocol));
}

TEST(HasValidHandshake, NeedsHostKeyAndVersion13) {
  EXPECT_TRUE(wsserver::HasValidHandshake(upgradeRequest("/ws")));
  for (const char* header : {"Host", "Sec-WebSocket-Key", "Sec-WebSocket-Version"}) {
    http::Request missing = upgradeRequest("/ws");
    removeHeader(missing, header);
    EXPECT_FALSE(wsserver::HasValidHandshake(missing)) << header;
  }
  http::Request oldVersion = upgradeRequest("/ws");
  setHeader(oldVersion, "Sec-WebSocket-Version", "8");
  EXPECT_FALSE(wsserver::HasValidHandshake(oldVersion));
  http::Request longKey = upgradeRequest("/ws");
  setHeader(longKey, "Sec-WebSocket-Key", std::string(25, 'a'));
  EXPECT_FALSE(wsserver::HasValidHandshake(longKey));
}

// Sessions as the database would answer; a lookup that fails answers with an error.
class FakeUsers : public store::UsersRepository {
 public:
  FakeUsers() : store::UsersRepository(unopened_) {}

  store::Outcome<std::optional<std::string>> SessionUserId(const std::string& sessionId) override {
    lookups.push_back(sessionId);
    if (sessionFails) return store::Outcome<std::optional<std::string>>::Failure("gone away");
    auto found = sessionUsers.find(sessionId);
    return found == sessionUsers.end() ? std::nullopt : std::optional<std::string>(found->second);
  }
  store::Outcome<std::optional<std::string>> ExistingUserId(const std::string& userId) override {
    if (!users.contains(userId)) return std::optional<std::string>();
    return std::optional<std::string>(userId);
  }

  std::map<std::string, std::string> sessionUsers;
  std::set<std::string> users;
  bool sessionFails = false;
  std::vector<std::string> lookups;

 private:
  store::Database unopened_;
};

// These answers come before any database access.
TEST(AdmitWebSocketRequest, RefusesWithoutUpgradeThenWithoutA36ByteToken) {
  FakeUsers users;
  http::Request plain = upgradeRequest("/ws?auth=" + std::string(36, 'a'));
  plain.headers.clear();
  wsserver::Admission admitted = wsserver::AdmitWebSocketRequest(plain, users);
  ASSERT_TRUE(admitted.refusal);
  EXPECT_EQ(admitted.refusal->status, 426u);
  EXPECT_EQ(admitted.refusal->body, "Upgrade Required");

  for (const std::string& target : {std::string("/ws"), std::string("/ws?auth="), "/ws?auth=" + std::string(35, 'a'),
                                    "/ws?auth=" + std::string(37, 'a'), "/ws?Auth=" + std::string(36, 'a')}) {
    admitted = wsserver::AdmitWebSocketRequest(upgradeRequest(target), users);
    ASSERT_TRUE(admitted.refusal) << target;
    EXPECT_EQ(admitted.refusal->status, 401u) << target;
    EXPECT_EQ(admitted.refusal->body, "Unauthorized") << target;
    EXPECT_FALSE(admitted.identity.Known()) << target;
  }
  EXPECT_TRUE(users.lookups.empty());
}

// A well-formed token always passes; the identity is known only when its session and user exist.
TEST(AdmitWebSocketRequest, LooksUpTheSessionByTheDigestOfTheToken) {
  logtest::ConsoleCapture console;
  const std::string token(36, 'a');
  const std::string digest = crypto::Sha256Hex(token);
  FakeUsers users;
  users.sessionUsers = {{digest, "U1"}};

  struct Case {
    const char* name;
    std::set<std::string> existingUsers;
    bool sessionFails;
    bool known;
  };
  for (const Case& c : {Case{"session and user exist", {"U1"}, false, true}, Case{"user deleted", {}, false, false},
                        Case{"lookup failed", {"U1"}, true, false}}) {
    users.users = c.existingUsers;
    users.sessionFails = c.sessionFails;
    wsserver::Admission admitted = wsserver::AdmitWebSocketRequest(upgradeRequest("/ws?auth=" + token), users);
    EXPECT_FALSE(admitted.refusal) << c.name;
    EXPECT_EQ(admitted.identity.Known(), c.known) << c.name;
    if (c.known) {
      EXPECT_EQ(*admitted.identity.sessionId, digest);
      EXPECT_EQ(*admitted.identity.userId, "U1");
    }
  }
  EXPECT_NE(console.text().find("error Failed to get user session, err: gone away"), std::string::npos);

  wsserver::Admission unknown =
      wsserver::AdmitWebSocketRequest(upgradeRequest("/ws?auth=" + std::string(36, 'b')), users);
  EXPECT_FALSE(unknown.refusal);
  EXPECT_FALSE(unknown.identity.Known());
}

}  // namespace
