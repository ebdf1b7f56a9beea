/*
 * Checks how socket messages become JSON text and how a SocketClient writes them to its
 * connection. EncodeSocketMessage gives a shared frame, or null when the body cannot be written.
 * The client tests cover text frames, close codes, refusal after a close and a missing connection,
 * and a last test fixes the JSON layout of a session entry.
 */
#include "realtime/socket.hpp"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "base/utils.hpp"
#include "support/fakesocketconnection.hpp"
#include "support/logtestsupport.hpp"
#include "support/zoneoverride.hpp"

namespace {

// Turns a failed encode into a text that no valid frame equals, so a failure shows as a mismatch
// and not as a null dereference.
std::string encoded(int cmd, boost::json::value body) {
  auto frame = realtime::EncodeSocketMessage({base::SentCmd(cmd), std::move(body)});
  return frame ? frame->Text() : "<failed>";
}

TEST(SocketMessage, EncodesCmdThenBodyWithEscapes) {
  EXPECT_EQ(encoded(25, nullptr), R"({"Cmd":25,"Body":null})");
  EXPECT_EQ(encoded(7, "a<b>&c"), R"({"Cmd":7,"Body":"a\u003cb\u003e\u0026c"})");
  // A body built as a record keeps its field order, not an alphabetical one.
  EXPECT_EQ(encoded(17, boost::json::object{{"GroupTaskId", "g"}, {"Step", 2}, {"RememberId", "<r>"}}),
            R"({"Cmd":17,"Body":{"GroupTaskId":"g","Step":2,"RememberId":"\u003cr\u003e"}})");
  EXPECT_EQ(encoded(9, boost::json::array{}), R"({"Cmd":9,"Body":[]})");
}

TEST(SocketMessage, BodyInPiecesIsTheirConcatenation) {
  // The comma sits at the end of the first piece because nothing is inserted between pieces.
  auto frame =
      realtime::EncodeSocketMessage(base::SentCmd::InitUserSocketConnection, {R"({"User":1,)", R"("All":[2]})"});
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->Text(), R"({"Cmd":1,"Body":{"User":1,"All":[2]}})");
  // An empty piece is a body that could not be written.
  EXPECT_EQ(realtime::EncodeSocketMessage(base::SentCmd::InitUserSocketConnection, {"{", ""}), nullptr);
}

TEST(SocketClientWritePath, TextAndCloseFrames) {
  auto conn = std::make_shared<sockettest::FakeConnection>();
  realtime::SocketClient client{"s", "u", conn};

  EXPECT_TRUE(client.SendMessage({base::SentCmd::ScanResult, "scan"}));
  // Queues close code 4002; the unauthorized close further down would carry 4001 but is refused,
  // so the first code stands.
  EXPECT_TRUE(client.SendSessionClosedMessage());
  // Once the close frame is queued the connection takes nothing more.
  EXPECT_FALSE(client.SendMessage({base::SentCmd::ScanResult, "late"}));
  EXPECT_FALSE(client.SendUnauthorizedCloseMessage());

  EXPECT_EQ(conn->texts(), std::vector<std::string>{R"({"Cmd":14,"Body":"scan"})"});
  EXPECT_EQ(conn->closeCodes, std::vector<uint16_t>{4002});

  auto refused = std::make_shared<sockettest::FakeConnection>();
  // Empty session and user ids do not keep a client from being closed.
  realtime::SocketClient unregistered{"", "", refused};
  EXPECT_TRUE(unregistered.SendUnauthorizedCloseMessage());
  EXPECT_EQ(refused->closeCodes, std::vector<uint16_t>{4001});
}

TEST(SocketClientWritePath, MissingConnectionIsLoggedNotFatal) {
  logtest::ConsoleCapture console;
  realtime::SocketClient client{"s", "u", nullptr};
  EXPECT_FALSE(client.SendMessage({base::SentCmd::ScanResult, "scan"}));
  EXPECT_FALSE(client.SendSessionClosedMessage());
  // Frame and connection are both null here, and the result is still a plain false.
  EXPECT_FALSE(client.SendEncoded(nullptr));
  EXPECT_NE(console.text().find("error Failed to ws message because conn is nil"), std::string::npos);
}

TEST(UserSessionSocket, FieldsInOrder) {
  // Berlin is at +01:00 in January, so the parsed 13:00 comes back with the same offset; without
  // the override the text would depend on the machine's zone. The zero time is written with Z all
  // the same.
  timetest::ZoneOverride zone(timetest::Berlin);
  realtime::UserSessionSocket session{"del", "agent&", 1, base::ParseRfc3339("2024-01-15T13:00:00.5+01:00").value(),
                                      base::ZeroTime};
  EXPECT_EQ(base::MarshalJson(session),
            R"({"IdForDeletion":"del","UserAgent":"agent\u0026","ConnectionStatus":1,)"
            R"("LastUsed":"2024-01-15T13:00:00.5+01:00","ExpiresAt":"0001-01-01T00:00:00Z"})");
}

}  // namespace
