#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "hub/hubevents.hpp"

namespace wsserver {

// A dashboard whose unsent frames would pass this many bytes has stopped reading and is dropped
// (the socket is closed, its waiting frames are discarded, and reading ends with Unregister).
inline constexpr size_t MaxUnsentBytes = 16 * 1024 * 1024;
// A received message above this size closes the connection with 1009.
inline constexpr size_t MaxReceivedMessageBytes = 16 * 1024 * 1024;

// One dashboard WebSocket connection. All network work runs on the connection's strand; any
// thread may queue frames. Events go to the hub one at a time: the next read starts only after
// the hub has taken the previous event, and the socket closes once it has taken Unregister.
class WebSocketSession : public hub::HubConnection, public std::enable_shared_from_this<WebSocketSession> {
 public:
  using UpgradeRequest = boost::beast::http::request<boost::beast::http::string_body>;

  // The socket's executor must be a strand.
  WebSocketSession(boost::asio::ip::tcp::socket&& socket, hub::ConnectionIdentity identity, hub::SubmitHubEvent submit);

  // Answers the upgrade request; after that the connection registers with the hub.
  void Start(UpgradeRequest request);

  bool WriteText(std::shared_ptr<const std::string> frame) override;
  bool WriteClose(uint16_t code) override;
  bool Closed() const override;
  const hub::ConnectionIdentity& Identity() const override { return identity_; }

 private:
  // A text frame, or a close frame when `text` is empty.
  struct Outgoing {
    std::shared_ptr<const std::string> text;
    uint16_t closeCode = 0;
    size_t Size() const { return text ? text->size() : 2; }
  };

  bool enqueue(Outgoing frame);
  void onAccept(boost::beast::error_code error);
  void doRead();
  void onRead(boost::beast::error_code error, size_t bytes);
  void endReading(boost::beast::error_code error);
  void submit(hub::HubEventKind kind, std::string message, std::function<void()> taken);
  void doWrite();
  void onWrite(boost::beast::error_code error, size_t bytes);
  void closeSocket();

  using Stream = boost::beast::websocket::stream<boost::beast::tcp_stream>;
  Stream ws_;
  const Stream::executor_type strand_;
  UpgradeRequest request_;
  boost::beast::flat_buffer readBuffer_;
  const hub::ConnectionIdentity identity_;
  const hub::SubmitHubEvent submit_;

  mutable std::mutex mutex_;  // guards the write state below
  // While `writing_`, the front is the frame being written (kept here until it completes).
  std::deque<Outgoing> queue_;
  bool writing_ = false;
  size_t unsentBytes_ = 0;  // queued plus being written
  bool closeQueued_ = false;
  bool ended_ = false;  // reading ended or the connection was dropped: nothing more goes out
};

}  // namespace wsserver
