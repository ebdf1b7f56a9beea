#pragma once

#include <boost/asio/compose.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core/bind_handler.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/core/role.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include "wsserver/networksocket.hpp"
#include "wsserver/serialwrites.hpp"

#include <array>
#include <chrono>
#include <iterator>
#include <memory>
#include <type_traits>
#include <utility>

namespace wsserver {

// The TCP layer of a dashboard's WebSocket: the socket itself, with no timers of its own while
// the connection is open (the session and the WebSocket library keep the time), and two additions.
// Writes: the WebSocket library writes its control frames (pings, pongs, close) through
// async_write_some, and the session writes its data frames itself through WriteAtOnce and
// WriteWhole; each is written whole, one after the other, so their bytes never interleave.
// The end of the connection after the close frames (the library's teardown half-closes and then
// waits without limit for the peer's end of stream, which a peer may never send):
// - once the peer's close frame has been received, the handshake is complete and the socket is
//   closed at once;
// - when the server closed without one (a message too big, a protocol error), the peer may still
//   be sending: its bytes are read and dropped until it ends, for at most `drainLimit`, so that
//   closing with unread bytes does not reset the connection before the close frame arrives.
class ClosingTcpStream {
 public:
  using next_layer_type = NetworkSocket;
  using executor_type = next_layer_type::executor_type;
  using Buffers = SerialWrites::Buffers;

  ClosingTcpStream(next_layer_type&& socket, std::chrono::milliseconds drainLimit)
      : socket_(std::move(socket)), drainLimit_(drainLimit) {}

  ClosingTcpStream(const ClosingTcpStream&) = delete;
  ClosingTcpStream& operator=(const ClosingTcpStream&) = delete;

  // The WebSocket stream's record of the close frame received (its reason()); it must outlive
  // this stream's teardown.
  void WatchReceivedClose(const boost::beast::websocket::close_reason& received) { receivedClose_ = &received; }

  executor_type get_executor() noexcept { return socket_.get_executor(); }
  next_layer_type& next_layer() noexcept { return socket_; }

  template <class MutableBuffers, class Token>
  auto async_read_some(const MutableBuffers& buffers, Token&& token) {
    return socket_.async_read_some(buffers, std::forward<Token>(token));
  }

  // Written whole: the library's frame never shares the socket with part of another write.
  template <class ConstBuffers, class Token>
  auto async_write_some(const ConstBuffers& buffers, Token&& token) {
    return writes_.AsyncWrite(
        Buffers(boost::asio::buffer_sequence_begin(buffers), boost::asio::buffer_sequence_end(buffers)),
        std::forward<Token>(token));
  }

  // The network thread only; see SerialWrites.
  bool WriteAtOnce(Buffers& buffers) { return writes_.WriteAtOnce(buffers); }

  // The network thread only. Writes all of `buffers` after the writes asked for before; they must stay valid
  // until the handler runs.
  template <class Token>
  auto WriteWhole(Buffers buffers, Token&& token) {
    return writes_.AsyncWrite(std::move(buffers), std::forward<Token>(token));
  }

  template <class Handler>
  void AsyncTeardown(Handler&& handler) {
    namespace net = boost::asio;
    boost::beast::error_code ignored;
    socket_.shutdown(net::socket_base::shutdown_send, ignored);
    if (receivedClose_ && receivedClose_->code != boost::beast::websocket::close_code::none) {
      socket_.close(ignored);
      net::post(socket_.get_executor(),
                boost::beast::bind_front_handler(std::forward<Handler>(handler), boost::beast::error_code{}));
      return;
    }
    draining_ = std::make_shared<Draining>(socket_.get_executor());
    draining_->limit.expires_after(drainLimit_);
    // Both handlers run on the network thread: the one that comes second sees what the first did.
    draining_->limit.async_wait([draining = draining_, socket = &socket_](boost::beast::error_code error) {
      if (error || draining->done) return;  // the stream may be gone once the drain is done
      boost::beast::error_code ignored;
      socket->close(ignored);  // the pending read ends, and with it the drain
    });
    net::async_compose<std::decay_t<Handler>, void(boost::beast::error_code)>(Drain{*this}, handler, socket_);
  }

 private:
  // Only while draining: most connections never do.
  struct Draining {
    explicit Draining(const executor_type& executor) : limit(executor) {}
    NetworkTimer limit;
    std::array<char, 2048> dropped{};
    bool done = false;
  };

  // Reads until the peer ends, fails or the limit passes (the limit closes the socket), then
  // closes.
  struct Drain {
    ClosingTcpStream& owner;
    bool reading = false;

    template <class Self>
    void operator()(Self& self, boost::beast::error_code error = {}, size_t = 0) {
      if (reading && error) {
        owner.draining_->done = true;
        owner.draining_->limit.cancel();
        boost::beast::error_code ignored;
        owner.socket_.close(ignored);
        return self.complete({});
      }
      reading = true;
      owner.socket_.async_read_some(boost::asio::buffer(owner.draining_->dropped), std::move(self));
    }
  };

  next_layer_type socket_;
  SerialWrites writes_{socket_};
  const std::chrono::milliseconds drainLimit_;
  const boost::beast::websocket::close_reason* receivedClose_ = nullptr;
  std::shared_ptr<Draining> draining_;  // shared with the limit's handler, which may run after the stream is gone
};

// Found by the WebSocket stream through argument-dependent lookup.
template <class Handler>
void async_teardown(boost::beast::role_type, ClosingTcpStream& stream, Handler&& handler) {
  stream.AsyncTeardown(std::forward<Handler>(handler));
}

}  // namespace wsserver
