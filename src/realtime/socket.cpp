#include "realtime/socket.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <boost/json.hpp>

#include "base/globals.hpp"
#include "base/utils.hpp"
#include "realtime/firstframehold.hpp"
#include "realtime/socketdeflate.hpp"

namespace realtime {

namespace {

// A client is made with its connection; a missing one is a fault worth a line, not a crash.
bool hasConnection(const SocketClient& client) {
  if (client.Conn) return true;
  spdlog::error("Failed to ws message because conn is nil");
  return false;
}

bool writeClose(const SocketClient& client, uint16_t code) {
  return hasConnection(client) && client.Conn->WriteClose(code);
}

}  // namespace

const std::optional<std::string>& EncodedMessage::Deflated() const {
  std::call_once(deflatedOnce_, [this] { deflated_ = DeflateMessage(text_); });
  return deflated_;
}

EncodedFrame EncodeSocketMessage(base::SentCmd cmd, std::string_view body) { return EncodeSocketMessage(cmd, {body}); }

EncodedFrame EncodeSocketMessage(base::SentCmd cmd, std::initializer_list<std::string_view> bodyPieces) {
  // A failed marshal, logged where it happened.
  if (std::ranges::any_of(bodyPieces, &std::string_view::empty)) return nullptr;
  try {
    std::string cmdText = std::to_string(static_cast<int>(cmd));
    constexpr std::string_view head = R"({"Cmd":)", bodyKey = R"(,"Body":)";
    size_t size = head.size() + cmdText.size() + bodyKey.size() + 1;
    for (std::string_view piece : bodyPieces) size += piece.size();
    std::string text;
    text.reserve(size);
    text.append(head).append(cmdText).append(bodyKey);
    for (std::string_view piece : bodyPieces) text.append(piece);
    text.push_back('}');
    return std::make_shared<const EncodedMessage>(std::move(text));
  } catch (const std::exception& e) {
    spdlog::error("Failed to marshal ws message, err: {}", e.what());
    return nullptr;
  }
}

EncodedFrame EncodeSocketMessage(const SendSocketMessage& message) {
  // The envelope is written around the body's text rather than built as a tree around the body,
  // which would copy a large body value by value first.
  return EncodeSocketMessage(message.Cmd, base::MarshalJson(message.Body));
}

bool SocketClient::SendMessage(const SendSocketMessage& message) const {
  auto frame = EncodeSocketMessage(message);
  return frame && SendEncoded(frame);
}

bool SocketClient::SendEncoded(const EncodedFrame& frame) const {
  // A null frame is a failed encoding, already reported where it happened.
  if (!frame) return false;
  if (!hasConnection(*this)) return false;
  if (Hold && Hold->Keep(frame)) return true;
  return Conn->WriteText(frame);
}

void SocketClient::SendFirst(const EncodedFrame& frame) const {
  if (!hasConnection(*this)) return;
  if (Hold)
    Hold->Release(*Conn, frame);
  else if (frame)
    Conn->WriteText(frame);
}

bool SocketClient::SendUnauthorizedCloseMessage() const { return writeClose(*this, base::SocketCloseCodeUnauthorized); }

bool SocketClient::SendSessionClosedMessage() const { return writeClose(*this, base::SocketCloseCodeSessionClosed); }

bool SocketClient::SendGoingAwayMessage() const { return writeClose(*this, base::SocketCloseCodeGoingAway); }

void tag_invoke(boost::json::value_from_tag, boost::json::value& out, const UserSessionSocket& s) {
  out = boost::json::object{{"IdForDeletion", s.IdForDeletion},
                            {"UserAgent", s.UserAgent},
                            {"ConnectionStatus", s.ConnectionStatus},
                            {"LastUsed", base::FormatRfc3339(s.LastUsed)},
                            {"ExpiresAt", base::FormatRfc3339(s.ExpiresAt)}};
}

}  // namespace realtime
