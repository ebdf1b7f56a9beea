#pragma once
// One WebSocket connection of the load client. Frames are only scanned, never parsed: the counted
// frames carry the message number in their "rememberId", "bench-NUMBER".
#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <deque>
#include <string>

#include "options.hpp"
#include "tally.hpp"

namespace loadclient {

class Dashboard {
 public:
  // target is the request path, e.g. "/ws?auth=TOKEN"; keep_init keeps the text of command 1.
  Dashboard(boost::asio::io_context& context, const Options& options, Tally& tally, std::string target, bool keep_init);

  boost::asio::awaitable<void> open();
  boost::asio::awaitable<void> receive();  // until the connection ends
  void send(std::string text);             // from any thread; frames go out in the order given

  const std::string& init_text() const { return init_text_; }

 private:
  void scan(std::string_view frame, std::int64_t arrived_ns);
  void write_next();

  const Options& options_;
  Tally& tally_;
  std::string target_;
  bool keep_init_;
  bool initialised_ = false;
  bool registered_ = false;
  std::string init_text_;
  boost::beast::websocket::stream<boost::beast::tcp_stream> socket_;
  boost::beast::flat_buffer buffer_;
  std::deque<std::string> outbox_;  // the front is being written
};

}  // namespace loadclient
