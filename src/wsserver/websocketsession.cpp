#include "wsserver/websocketsession.hpp"

#include <spdlog/spdlog.h>
#include <boost/asio/bind_allocator.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/http/rfc7230.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include <iterator>
#include <memory_resource>
#include <optional>

namespace wsserver {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;

namespace {

constexpr int binaryMessageType = 2;
// Waiting frames go out together, up to this many bytes per write (a larger frame goes alone):
// one system call for a backlog of small ones, while the unsent cap still sees what waits.
constexpr size_t batchBytes = 64 * 1024;
// What one read takes at most, sized to a dashboard's usual message: every open connection holds
// this much while its read waits. Longer messages arrive in several reads.
constexpr size_t readPieceBytes = 256;
// A read buffer grown past this by a long message is given back once the message is handed on.
constexpr size_t keptReadBufferBytes = 4096;
// Smaller messages go uncompressed to a dashboard that takes compressed ones: too little to gain.
constexpr size_t smallestCompressedMessage = 1024;
// Messages of one connection that may wait for the hub at once. Those that arrived together go on
// without a round trip through the hub each, while a slow hub still holds reading back.
constexpr size_t mostMessagesAtHub = 16;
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
                                   hub::SubmitHubEvent submit, const WebSocketOptions& options,
                                   http::ConnectionSlot slot)
    : hub::HubConnection(std::move(identity)),
      slot_(std::move(slot)),
      ws_(OnPlainExecutor(std::move(socket)), options.closeTimeout),
      executor_(ws_.get_executor()),
      options_(options),
      submit_(std::move(submit)),
      writeStarts_(net::use_service<WriteStarts>(net::query(executor_, net::execution::context))),
      silenceTimer_(executor_) {}

void WebSocketSession::Start(UpgradeRequest request) {
  net::dispatch(executor_, [self = shared_from_this(), request = std::move(request)]() mutable {
    self->request_ = std::make_unique<UpgradeRequest>(std::move(request));
    self->ws_.read_message_max(self->options_.maxReceivedMessageBytes);
    // The library's own idle pings cannot keep the two periods apart, so only its limit on the
    // upgrade and on the closing handshake is used.
    websocket::stream_base::timeout limits{};
    limits.handshake_timeout = self->options_.closeTimeout;
    limits.idle_timeout = websocket::stream_base::none();
    limits.keep_alive_pings = false;
    self->ws_.set_option(limits);
    self->ws_.next_layer().WatchReceivedClose(self->ws_.reason());
    // The library agrees on compression when the browser offers it, and inflates what the browser
    // sends. Every message the server compresses is compressed on its own, once for all receivers,
    // so the server keeps no context between messages.
    websocket::permessage_deflate deflate;
    deflate.server_enable = true;
    deflate.server_no_context_takeover = true;
    self->ws_.set_option(deflate);
    self->ws_.set_option(websocket::stream_base::decorator(
        [self = self.get()](websocket::response_type& response) { self->noteExtensions(response); }));
    // Pings, pongs and close frames count as signs of life; a pong is what a ping asks for.
    self->ws_.control_callback(
        [self = self.get()](websocket::frame_type, beast::string_view) { self->noteReceived(); });
    self->ws_.async_accept(*self->request_, beast::bind_front_handler(&WebSocketSession::onAccept, self));
  });
}

void WebSocketSession::noteExtensions(const websocket::response_type& response) {
  // Compressed frames need the browser's full window: one that asked for less gets plain ones.
  for (const auto& [name, parameters] : beast::http::ext_list{response[beast::http::field::sec_websocket_extensions]}) {
    if (!beast::iequals(name, "permessage-deflate")) continue;
    compressedFrames_ = true;
    for (const auto& parameter : parameters)
      if (beast::iequals(parameter.first, "server_max_window_bits")) compressedFrames_ = false;
  }
}

void WebSocketSession::onAccept(beast::error_code error) {
  if (error) {
    spdlog::debug("WebSocket handshake failed: {}", error.message());
    return;
  }
  request_.reset();
  noteReceived();
  awaitSilence();
  submit(hub::HubEventKind::Register, {},
         [self = shared_from_this()] { net::post(self->executor_, [self] { self->doRead(); }); });
}

void WebSocketSession::doRead() {
  reading_ = true;
  // Piece by piece, so that a long message arriving slowly counts as a peer alive. Into room
  // prepared here rather than through the library's read into a dynamic buffer, whose extra layer
  // of state every idle connection's pending read would hold.
  ws_.async_read_some(readBuffer_.prepare(readPieceBytes),
                      beast::bind_front_handler(&WebSocketSession::onRead, shared_from_this()));
}

void WebSocketSession::onRead(beast::error_code error, size_t bytes) {
  reading_ = false;
  if (error) return endReading(error);
  readBuffer_.commit(bytes);
  noteReceived();
  if (!ws_.is_message_done()) return doRead();
  if (!ws_.got_text()) {
    clearReadBuffer();
    spdlog::error("websocket message received of type {}", binaryMessageType);
    return doRead();
  }
  std::string message = beast::buffers_to_string(readBuffer_.data());
  clearReadBuffer();
  // Counted before the hub can take it, so that the hub's count down always follows this one.
  const bool readOn = messagesAtHub_.fetch_add(1) + 1 < mostMessagesAtHub;
  submit(hub::HubEventKind::Message, std::move(message), [self = shared_from_this()] {
    // The hub took one of a full count: the read held back goes on.
    if (self->messagesAtHub_.fetch_sub(1) == mostMessagesAtHub) net::post(self->executor_, [self] { self->doRead(); });
  });
  if (readOn) doRead();
}

void WebSocketSession::clearReadBuffer() {
  readBuffer_.clear();
  if (readBuffer_.capacity() > keptReadBufferBytes) readBuffer_.shrink_to_fit();
}

void WebSocketSession::noteReceived() {
  lastReceived_ = std::chrono::steady_clock::now();
  pinged_ = false;
}

void WebSocketSession::awaitSilence() {
  silenceTimer_.expires_at(lastReceived_ + (pinged_ ? options_.idleLimit : options_.pingAfter));
  // Asio would place the wait in a block the thread recycles from an operation that just ended,
  // often the upgrade's write at several times the wait's size, and an idle connection keeps its
  // wait for the whole period: a block of the wait's own size from the heap instead.
  silenceTimer_.async_wait(
      net::bind_allocator(std::pmr::polymorphic_allocator<std::byte>(std::pmr::new_delete_resource()),
                          beast::bind_front_handler(&WebSocketSession::onSilence, shared_from_this())));
}

void WebSocketSession::onSilence(beast::error_code error) {
  if (error || closing_ || !beast::get_lowest_layer(ws_).is_open()) return;
  auto now = std::chrono::steady_clock::now();
  // While the hub holds the next read back, nothing the peer sends can be seen: not its fault.
  if (!reading_) noteReceived();
  if (now - lastReceived_ >= options_.idleLimit) {
    spdlog::info("Dropped a ws connection that sent nothing for {} ms", options_.idleLimit.count());
    return closeSocket();  // the pending read ends, and with it the connection
  }
  if (!pinged_ && now - lastReceived_ >= options_.pingAfter) {
    pinged_ = true;
    if (!pingInFlight_) {
      pingInFlight_ = true;
      ws_.async_ping({}, [self = shared_from_this()](beast::error_code) { self->pingInFlight_ = false; });
    }
  }
  awaitSilence();
}

void WebSocketSession::endReading(beast::error_code error) {
  if (error == websocket::error::closed) {
    uint16_t code = ws_.reason().code;
    if (code != websocket::close_code::going_away && code != abnormalClosure) {
      spdlog::error("Read err: {}", describeClose(ws_.reason()));
    }
  } else if (error == websocket::error::message_too_big) {
    spdlog::error("Closed a ws connection that sent a message of more than {} bytes", options_.maxReceivedMessageBytes);
  }
  // Messages read before the end may still wait for the hub, which serves them as long as the
  // server has not closed the connection: it counts as ended once the hub takes the end.
  submit(hub::HubEventKind::Unregister, {}, [self = shared_from_this()] {
    {
      std::lock_guard lock(self->mutex_);
      self->ended_ = self->unregistered_ = true;
    }
    net::post(self->executor_, [self] { self->closeSocket(); });
  });
}

void WebSocketSession::submit(hub::HubEventKind kind, std::string message, std::function<void()> taken) {
  submit_(hub::HubEvent{
      .kind = kind, .conn = shared_from_this(), .message = std::move(message), .taken = std::move(taken)});
}

bool WebSocketSession::WriteText(realtime::EncodedFrame frame) {
  if (!frame) return false;
  if (options_.metrics) options_.metrics->deliveries.Add();
  const std::string* payload = &frame->Text();
  bool compressed = false;
  // On the caller's thread, not a network thread: the first receiver compresses for all.
  if (compressedFrames_ && payload->size() >= smallestCompressedMessage) {
    if (const auto& deflated = frame->Deflated()) {
      payload = &*deflated;
      compressed = true;
    }
  }
  return enqueue({.message = std::move(frame), .payload = payload, .compressed = compressed});
}

bool WebSocketSession::WriteClose(uint16_t code) {
  return enqueue({.message = nullptr, .payload = nullptr, .compressed = false, .closeCode = code});
}

bool WebSocketSession::Closed() const {
  std::lock_guard lock(mutex_);
  return closeQueued_ || dropped_ || unregistered_;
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
    } else if (size_t backlog = backlogBytes(); backlog > 0 && backlog + frame.Size() > options_.maxUnsentBytes) {
      // The dashboard has stopped reading: drop it rather than hold its frames without limit.
      overflowed = true;
      ended_ = dropped_ = true;
      failure = "too many unsent bytes, the connection is dropped";
    } else {
      unsentBytes_ += frame.Size();
      closeQueued_ = !frame.message;
      queue_.push_back(std::move(frame));
      startWriting = !writing_;
      writing_ = true;
    }
  }
  if (overflowed) {
    if (options_.metrics) options_.metrics->slowConnectionsDropped.Add();
    spdlog::error("Dropping a ws connection with more than {} bytes unsent", options_.maxUnsentBytes);
    net::post(executor_, [self = shared_from_this()] { self->closeSocket(); });
  }
  if (!failure.empty()) {
    spdlog::error("Failed to write ws message, err: {}", failure);
    return false;
  }
  if (startWriting) writeStarts_.Request(shared_from_this());
  return true;
}

size_t WebSocketSession::backlogBytes() const {
  // A single large frame, being written or the next to go while no write has started yet, is not
  // a backlog: a large initial state that has not reached the wire yet must not count against
  // the frames queued right behind it.
  if (batch_.empty() && !queue_.empty()) return unsentBytes_ - queue_.front().Size();
  return unsentBytes_;
}

void WebSocketSession::WriteOnThisThread() { doWrite(); }

void WebSocketSession::doWrite() {
  for (;;) {
    std::optional<uint16_t> closeCode;
    {
      std::lock_guard lock(mutex_);
      // The library stops being open once a close frame has come in: no data frame may follow it.
      if (!ended_ && !ws_.is_open()) {
        ended_ = true;
        queue_ = std::vector<Outgoing>();
        unsentBytes_ = 0;
      }
      if (ended_) {
        writing_ = false;
        return;
      }
      if (!queue_.front().message) {
        closeCode = queue_.front().closeCode;
        queue_ = std::vector<Outgoing>();  // nothing is queued after a close frame
        unsentBytes_ = 0;
      } else {
        takeBatch();
      }
    }
    if (closeCode) {
      closing_ = true;
      // Only the two-byte code, no reason text.
      ws_.async_close(websocket::close_reason(*closeCode),
                      [self = shared_from_this()](beast::error_code error) { self->onWrite(error, 0); });
      return;
    }
    ClosingTcpStream::Buffers buffers;
    buffers.reserve(2 * batch_.size());
    for (const Outgoing& frame : batch_) {
      buffers.push_back(frame.header.Buffer());
      buffers.push_back(net::buffer(*frame.payload));
    }
    if (!ws_.next_layer().WriteAtOnce(buffers)) {
      ws_.next_layer().WriteWhole(std::move(buffers),
                                  beast::bind_front_handler(&WebSocketSession::onWrite, shared_from_this()));
      return;
    }
    if (!finishBatch({})) return;
  }
}

void WebSocketSession::takeBatch() {
  size_t count = 0;
  size_t bytes = 0;
  for (; count < queue_.size() && queue_[count].message; ++count) {
    if (count > 0 && bytes + queue_[count].Size() > batchBytes) break;
    bytes += queue_[count].Size();
  }
  unsentBytes_ -= bytes;
  if (count == queue_.size()) {
    batch_.swap(queue_);  // batch_ is empty and holds no memory, and so queue_ is now
    return;
  }
  auto taken = queue_.begin() + static_cast<std::ptrdiff_t>(count);
  batch_.assign(std::make_move_iterator(queue_.begin()), std::make_move_iterator(taken));
  queue_.erase(queue_.begin(), taken);
}

void WebSocketSession::onWrite(beast::error_code error, size_t) {
  if (finishBatch(error)) doWrite();
}

bool WebSocketSession::finishBatch(beast::error_code error) {
  bool failed = false;
  bool more = false;
  {
    std::lock_guard lock(mutex_);
    batch_ = std::vector<Outgoing>();  // its room would stay with an idle connection
    if (error) {
      failed = !ended_;
      ended_ = true;
    }
    more = !ended_ && !queue_.empty();
    writing_ = more;
    if (ended_) {
      queue_ = std::vector<Outgoing>();
      unsentBytes_ = 0;
    }
  }
  if (failed) fail(error);
  return more;
}

void WebSocketSession::closeSocket() {
  silenceTimer_.cancel();
  beast::error_code ignored;
  beast::get_lowest_layer(ws_).close(ignored);
}

}  // namespace wsserver
