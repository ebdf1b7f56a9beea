#pragma once

#include <boost/asio/any_completion_handler.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/system/error_code.hpp>

#include <cstddef>
#include <list>
#include <utility>
#include <vector>

#include "wsserver/networksocket.hpp"

namespace wsserver {

// Whole writes to one TCP stream, one at a time in the order they were asked for: each is written
// completely before the next one starts, so two writers sharing the stream (the WebSocket library
// with its control frames, the session with its data frames) never interleave their bytes.
// The connection's network thread only.
class SerialWrites {
 public:
  using Buffers = std::vector<boost::asio::const_buffer>;
  using Signature = void(boost::system::error_code, size_t);

  // Puts the socket in non-blocking mode for WriteAtOnce.
  explicit SerialWrites(NetworkSocket& socket);

  // When no write is under way, sends what the socket takes at once, without waiting, and drops it
  // from `buffers`; true when nothing is left. A failure is left for AsyncWrite to report. Most
  // writes to a dashboard that reads end here, with no handler to run afterwards.
  bool WriteAtOnce(Buffers& buffers);

  // Completes once all of `buffers` have been written (with their size), or with the error that
  // stopped the write. The bytes must stay valid until then.
  template <class Token>
  auto AsyncWrite(Buffers buffers, Token&& token) {
    return boost::asio::async_initiate<Token, Signature>(
        [this](auto handler, Buffers buffers) {
          waiting_.emplace_back(std::move(buffers), std::move(handler));
          if (!writing_) startNext();
        },
        token, std::move(buffers));
  }

 private:
  // Only ever move-constructed: moving an any_completion_handler by assignment recurses without
  // end in Boost 1.81.
  struct Write {
    Write(Buffers b, boost::asio::any_completion_handler<Signature> h) : buffers(std::move(b)), handler(std::move(h)) {}
    Buffers buffers;
    boost::asio::any_completion_handler<Signature> handler;
  };

  void startNext();

  NetworkSocket& socket_;
  Buffers current_;           // of the write under way
  std::list<Write> waiting_;  // at most one per writer, and each has one write at a time
  bool writing_ = false;
};

}  // namespace wsserver
