#pragma once

#include <boost/asio/compose.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core/bind_handler.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/core/role.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include "wsserver/serialwrites.hpp"

#include <array>
#include <chrono>
#include <iterator>
#include <memory>
#include <type_traits>
#include <utility>

namespace wsserver {

// The TCP layer of a dashboard's WebSocket. It differs from beast::tcp_stream in two ways.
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
  using next_layer_type = boost::beast::tcp_stream;
  using executor_type = next_layer_type::executor_type;
  using Buffers = SerialWrites::Buffers;

  ClosingTcpStream(boost::asio::ip::tcp::socket&& socket, std::chrono::milliseconds drainLimit)
      : stream_(std::move(socket)), drainLimit_(drainLimit) {}

  ClosingTcpStream(const ClosingTcpStream&) = delete;
  ClosingTcpStream& operator=(const ClosingTcpStream&) = delete;

  // The WebSocket stream's record of the close frame received (its reason()); it must outlive
  // this stream's teardown.
  void WatchReceivedClose(const boost::beast::websocket::close_reason& received) { receivedClose_ = &received; }

  executor_type get_executor() noexcept { return stream_.get_executor(); }
  next_layer_type& next_layer() noexcept { return stream_; }

  template <class MutableBuffers, class Token>
  auto async_read_some(const MutableBuffers& buffers, Token&& token) {
    return stream_.async_read_some(buffers, std::forward<Token>(token));
  }

  // Written whole: the library's frame never shares the socket with part of another write.
  template <class ConstBuffers, class Token>
  auto async_write_some(const ConstBuffers& buffers, Token&& token) {
    return writes_.AsyncWrite(
        Buffers(boost::asio::buffer_sequence_begin(buffers), boost::asio::buffer_sequence_end(buffers)),
        std::forward<Token>(token));
  }

  // Strand only; see SerialWrites.
  bool WriteAtOnce(Buffers& buffers) { return writes_.WriteAtOnce(buffers); }

  // Strand only. Writes all of `buffers` after the writes asked for before; they must stay valid
  // until the handler runs.
  template <class Token>
  auto WriteWhole(Buffers buffers, Token&& token) {
    return writes_.AsyncWrite(std::move(buffers), std::forward<Token>(token));
  }

  template <class Handler>
  void AsyncTeardown(Handler&& handler) {
    namespace net = boost::asio;
    boost::beast::error_code ignored;
    stream_.socket().shutdown(net::socket_base::shutdown_send, ignored);
    if (receivedClose_ && receivedClose_->code != boost::beast::websocket::close_code::none) {
      stream_.close();
      net::post(stream_.get_executor(),
                boost::beast::bind_front_handler(std::forward<Handler>(handler), boost::beast::error_code{}));
      return;
    }
    stream_.expires_after(drainLimit_);
    drained_ = std::make_unique<std::array<char, 2048>>();
    net::async_compose<std::decay_t<Handler>, void(boost::beast::error_code)>(Drain{*this}, handler, stream_);
  }

 private:
  // Reads until the peer ends, fails or the limit passes (the stream's timeout closes the
  // socket), then closes.
  struct Drain {
    ClosingTcpStream& owner;
    bool reading = false;

    template <class Self>
    void operator()(Self& self, boost::beast::error_code error = {}, size_t = 0) {
      if (reading && error) {
        owner.stream_.close();
        return self.complete({});
      }
      reading = true;
      owner.stream_.async_read_some(boost::asio::buffer(*owner.drained_), std::move(self));
    }
  };

  next_layer_type stream_;
  SerialWrites writes_{stream_};
  const std::chrono::milliseconds drainLimit_;
  const boost::beast::websocket::close_reason* receivedClose_ = nullptr;
  std::unique_ptr<std::array<char, 2048>> drained_;  // only while draining: most connections never do
};

// Found by the WebSocket stream through argument-dependent lookup.
template <class Handler>
void async_teardown(boost::beast::role_type, ClosingTcpStream& stream, Handler&& handler) {
  stream.AsyncTeardown(std::forward<Handler>(handler));
}

}  // namespace wsserver
