#include "wsserver/websocketsession.hpp"

#include <spdlog/spdlog.h>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

namespace wsserver {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;

namespace {

constexpr int binaryMessageType = 2;
constexpr uint16_t abnormalClosure = 1006;
constexpr uint16_t noStatusReceived = 1005;

// Our own cancelling and the connection already being gone are not write failures worth a line.
void fail(beast::error_code error) {
  if (error == net::error::operation_aborted || error == websocket::error::closed) return;
  spdlog::error("Failed to write ws message, err: {}", error.message());
}

std::string describeClose(const websocket::close_reason& reason) {
  uint16_t code = reason.code == websocket::close_code::none ? noStatusReceived : reason.code;
  std::string text = "websocket closed by the peer with code " + std::to_string(code);
  if (!reason.reason.empty()) text += ": " + std::string(reason.reason.data(), reason.reason.size());
  return text;
}

}  // namespace

WebSocketSession::WebSocketSession(net::ip::tcp::socket&& socket, hub::ConnectionIdentity identity,
                                   hub::SubmitHubEvent submit)
    : ws_(std::move(socket)), strand_(ws_.get_executor()), identity_(std::move(identity)), submit_(std::move(submit)) {}

void WebSocketSession::Start(UpgradeRequest request) {
  net::dispatch(strand_, [self = shared_from_this(), request = std::move(request)]() mutable {
    self->request_ = std::move(request);
    self->ws_.read_message_max(MaxReceivedMessageBytes);
    // One frame per message; dashboards reassemble either way, but fewer frames cost less.
    self->ws_.auto_fragment(false);
    self->ws_.async_accept(self->request_, beast::bind_front_handler(&WebSocketSession::onAccept, self));
  });
}

void WebSocketSession::onAccept(beast::error_code error) {
  if (error) {
    spdlog::debug("WebSocket handshake failed: {}", error.message());
    return;
  }
  request_ = {};
  submit(hub::HubEventKind::Register, {},
         [self = shared_from_this()] { net::post(self->strand_, [self] { self->doRead(); }); });
}

void WebSocketSession::doRead() {
  ws_.async_read(readBuffer_, beast::bind_front_handler(&WebSocketSession::onRead, shared_from_this()));
}

void WebSocketSession::onRead(beast::error_code error, size_t) {
  if (error) return endReading(error);
  if (!ws_.got_text()) {
    readBuffer_.clear();
    spdlog::error("websocket message received of type {}", binaryMessageType);
    return doRead();
  }
  std::string message = beast::buffers_to_string(readBuffer_.data());
  readBuffer_.clear();
  submit(hub::HubEventKind::Message, std::move(message),
         [self = shared_from_this()] { net::post(self->strand_, [self] { self->doRead(); }); });
}

void WebSocketSession::endReading(beast::error_code error) {
  if (error == websocket::error::closed) {
    uint16_t code = ws_.reason().code;
    if (code != websocket::close_code::going_away && code != abnormalClosure) {
      spdlog::error("Read err: {}", describeClose(ws_.reason()));
    }
  } else if (error == websocket::error::message_too_big) {
    spdlog::error("Closed a ws connection that sent a message of more than {} bytes", MaxReceivedMessageBytes);
  }
  {
    std::lock_guard lock(mutex_);
    ended_ = true;
  }
  submit(hub::HubEventKind::Unregister, {},
         [self = shared_from_this()] { net::post(self->strand_, [self] { self->closeSocket(); }); });
}

void WebSocketSession::submit(hub::HubEventKind kind, std::string message, std::function<void()> taken) {
  submit_(hub::HubEvent{
      .kind = kind, .conn = shared_from_this(), .message = std::move(message), .taken = std::move(taken)});
}

bool WebSocketSession::WriteText(std::shared_ptr<const std::string> frame) { return enqueue({std::move(frame)}); }

bool WebSocketSession::WriteClose(uint16_t code) { return enqueue({nullptr, code}); }

bool WebSocketSession::Closed() const {
  std::lock_guard lock(mutex_);
  return closeQueued_ || ended_;
}

bool WebSocketSession::enqueue(Outgoing frame) {
  std::string_view failure;
  bool startWriting = false;
  bool overflowed = false;
  {
    std::lock_guard lock(mutex_);
    if (closeQueued_) {
      failure = "a close frame was already sent";
    } else if (ended_) {
      failure = "the connection has ended";
    } else if (unsentBytes_ > 0 && unsentBytes_ + frame.Size() > MaxUnsentBytes) {
      // The dashboard has stopped reading: drop it rather than hold its frames without limit.
      // A single large frame to a dashboard that keeps up is not a backlog and goes out.
      overflowed = true;
      ended_ = true;
      failure = "too many unsent bytes, the connection is dropped";
    } else {
      unsentBytes_ += frame.Size();
      closeQueued_ = !frame.text;
      queue_.push_back(std::move(frame));
      startWriting = !writing_;
      writing_ = true;
    }
  }
  if (overflowed) {
    spdlog::error("Dropping a ws connection with more than {} bytes unsent", MaxUnsentBytes);
    net::post(strand_, [self = shared_from_this()] { self->closeSocket(); });
  }
  if (!failure.empty()) {
    spdlog::error("Failed to write ws message, err: {}", failure);
    return false;
  }
  if (startWriting) net::post(strand_, [self = shared_from_this()] { self->doWrite(); });
  return true;
}

void WebSocketSession::doWrite() {
  Outgoing frame;
  {
    std::lock_guard lock(mutex_);
    if (ended_) {
      writing_ = false;
      return;
    }
    frame = queue_.front();  // stays queued until written, which keeps its buffer alive
  }
  if (frame.text) {
    ws_.text(true);
    ws_.async_write(net::buffer(*frame.text),
                    beast::bind_front_handler(&WebSocketSession::onWrite, shared_from_this()));
  } else {
    // Only the two-byte code, no reason text.
    ws_.async_close(websocket::close_reason(frame.closeCode),
                    [self = shared_from_this()](beast::error_code error) { self->onWrite(error, 0); });
  }
}

void WebSocketSession::onWrite(beast::error_code error, size_t) {
  bool failed = false;
  bool more = false;
  {
    std::lock_guard lock(mutex_);
    unsentBytes_ -= queue_.front().Size();
    queue_.pop_front();
    if (error) {
      failed = !ended_;
      ended_ = true;
    }
    more = !ended_ && !queue_.empty();
    writing_ = more;
    if (ended_) {
      queue_.clear();
      unsentBytes_ = 0;
    }
  }
  if (failed) fail(error);
  if (more) doWrite();
}

void WebSocketSession::closeSocket() { beast::get_lowest_layer(ws_).close(); }

}  // namespace wsserver
