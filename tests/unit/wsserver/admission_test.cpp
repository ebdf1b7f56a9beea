/*
 * Tests the checks a request passes on its way to becoming a WebSocket connection.
 * IsWebSocketUpgrade and HasValidHandshake are tried on their own, and AdmitWebSocketRequest is
 * tried on the result of the whole decision: a refusal with status and body, or an identity. The
 * tests start from one request that meets every header rule and spoil one thing at a time, so a
 * failure points at the rule concerned.
 */
#include "wsserver/admission.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/crypto/hashing.hpp"

namespace {

// The path stays /ws whatever the target says, so token tests vary only the query string in the
// target.
http::Request upgradeRequest(std::string target) {
  http::Request request;
  request.method = "GET";
  request.target = std::move(target);
  request.path = "/ws";
  // Connection is a list and Upgrade has capitals, so the passing tests also need the list to be
  // searched and the protocol name to match regardless of case.
  request.headers = {{"Host", "127.0.0.1"},
                     {"Connection", "keep-alive, Upgrade"},
                     {"Upgrade", "WebSocket"},
                     {"Sec-WebSocket-Key", "dGhlIHNhbXBsZSBub25jZQ=="},
                     {"Sec-WebSocket-Version", "13"}};
  return request;
}

// Names are compared exactly, and a header that is absent is not added.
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
  // A key is 16 bytes in base64, which makes 24 characters, so 25 is one too many.
  setHeader(longKey, "Sec-WebSocket-Key", std::string(25, 'a'));
  EXPECT_FALSE(wsserver::HasValidHandshake(longKey));
}

TEST(AdmitWebSocketRequest, RefusesWithoutUpgradeThenWithoutA36ByteToken) {
  // The token is well formed here, so the 426 can come only from the missing upgrade headers.
  http::Request plain = upgradeRequest("/ws?auth=" + std::string(36, 'a'));
  plain.headers.clear();
  wsserver::Admission admitted = wsserver::AdmitWebSocketRequest(plain);
  ASSERT_TRUE(admitted.refusal);
  EXPECT_EQ(admitted.refusal->status, 426u);
  EXPECT_EQ(admitted.refusal->body, "Upgrade Required");

  // No token, an empty one, one byte short, one byte long, and a parameter name in the wrong case.
  for (const std::string& target : {std::string("/ws"), std::string("/ws?auth="), "/ws?auth=" + std::string(35, 'a'),
                                    "/ws?auth=" + std::string(37, 'a'), "/ws?Auth=" + std::string(36, 'a')}) {
    admitted = wsserver::AdmitWebSocketRequest(upgradeRequest(target));
    ASSERT_TRUE(admitted.refusal) << target;
    EXPECT_EQ(admitted.refusal->status, 401u) << target;
    EXPECT_EQ(admitted.refusal->body, "Unauthorized") << target;
    EXPECT_FALSE(admitted.identity.sessionId) << target;
  }
}

// A well-formed token always passes with the session it names; its user is the hub's to find.
TEST(AdmitWebSocketRequest, PassesAWellFormedTokenAsTheDigestOfItsSession) {
  const std::string token(36, 'a');
  wsserver::Admission admitted = wsserver::AdmitWebSocketRequest(upgradeRequest("/ws?auth=" + token));
  EXPECT_FALSE(admitted.refusal);
  // The session is named by the SHA-256 of the token in hex, not by the token itself.
  EXPECT_EQ(admitted.identity.sessionId, crypto::Sha256Hex(token));
  EXPECT_FALSE(admitted.identity.userId);
}

}  // namespace
