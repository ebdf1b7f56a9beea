#pragma once

#include <boost/json/value.hpp>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "base/globals.hpp"
#include "base/time.hpp"

namespace realtime {

// Envelope of every frame the server sends: {"Cmd": ..., "Body": ...}.
struct SendSocketMessage {
  base::SentCmd Cmd{};
  boost::json::value Body;  // null unless set
};

// The frame text of one message, encoded once and shared by every receiver, and its compressed
// form for the receivers that take compressed frames, made once for all of them.
class EncodedMessage {
 public:
  explicit EncodedMessage(std::string text) : text_(std::move(text)) {}

  const std::string& Text() const { return text_; }
  // The payload of the message as a compressed frame (see DeflateMessage), or none when it could
  // not be compressed. Made by the first caller, on its thread; any other caller meanwhile waits.
  const std::optional<std::string>& Deflated() const;

 private:
  const std::string text_;
  mutable std::once_flag deflatedOnce_;
  mutable std::optional<std::string> deflated_;
};

using EncodedFrame = std::shared_ptr<const EncodedMessage>;

// A message encoded for every receiver; null on an encoding failure (logged as
// "Failed to marshal ws message, err: ...").
EncodedFrame EncodeSocketMessage(const SendSocketMessage& message);
// The same for a body already written as JSON text; null for an empty (failed) body.
EncodedFrame EncodeSocketMessage(base::SentCmd cmd, std::string_view body);
// The same for a body written as pieces that follow one another: each piece is copied once,
// straight into the frame's text, which is sized for all of them up front. Null when a piece is
// empty (a failed marshal).
EncodedFrame EncodeSocketMessage(base::SentCmd cmd, std::initializer_list<std::string_view> bodyPieces);

// The write side of one dashboard connection, implemented by the WebSocket endpoint. Any thread
// may call it; frames queued by one thread reach the dashboard in that order. Writes never block:
// they queue, and a connection whose unsent bytes pass a fixed cap is closed.
class SocketConnection {
 public:
  virtual ~SocketConnection() = default;
  // Queues one text frame. False (and logged) when the connection has been closed.
  virtual bool WriteText(EncodedFrame frame) = 0;
  // Queues a close frame carrying only the two-byte code; every later write fails.
  virtual bool WriteClose(uint16_t code) = 0;
  // True once the server has queued a close frame or the connection has ended.
  virtual bool Closed() const = 0;
};

// One registered dashboard page. Made by the hub at registration and never changed afterwards,
// so any thread may read it. SessionId is the stored form of the session id (its digest).
class FirstFrameHold;

struct SocketClient {
  std::string SessionId;
  std::string UserId;
  std::shared_ptr<SocketConnection> Conn;
  // Set for a dashboard whose initial state is still to come: text frames wait until SendFirst.
  std::shared_ptr<FirstFrameHold> Hold = nullptr;

  // The write path: a text frame with the message, or a close frame with a code.
  bool SendMessage(const SendSocketMessage& message) const;
  bool SendEncoded(const EncodedFrame& frame) const;
  // The first frame (the initial state; null when it could not be made) ahead of every frame
  // held meanwhile; without a hold the same as SendEncoded.
  void SendFirst(const EncodedFrame& frame) const;
  bool SendUnauthorizedCloseMessage() const;
  bool SendSessionClosedMessage() const;
  bool SendGoingAwayMessage() const;
};

// A login session as shown to its own user (command 9 and the initial state).
struct UserSessionSocket {
  std::string IdForDeletion;
  std::string UserAgent;
  uint8_t ConnectionStatus = 0;
  base::Time LastUsed = base::ZeroTime;
  base::Time ExpiresAt = base::ZeroTime;
};

void tag_invoke(boost::json::value_from_tag, boost::json::value& out, const UserSessionSocket& s);

}  // namespace realtime
