#include "wsserver/serialwrites.hpp"

#include <boost/asio/write.hpp>

namespace wsserver {

SerialWrites::SerialWrites(NetworkSocket& socket) : socket_(socket) {
  // Without it a write the socket cannot take at once would wait for the peer.
  boost::system::error_code ignored;
  socket_.non_blocking(true, ignored);
}

bool SerialWrites::WriteAtOnce(Buffers& buffers) {
  if (writing_) return false;
  boost::system::error_code error;
  size_t sent = socket_.write_some(buffers, error);
  if (error) return false;
  size_t dropped = 0;
  for (; dropped < buffers.size() && sent >= buffers[dropped].size(); ++dropped) sent -= buffers[dropped].size();
  buffers.erase(buffers.begin(), buffers.begin() + static_cast<std::ptrdiff_t>(dropped));
  if (!buffers.empty()) buffers.front() += sent;
  return buffers.empty();
}

void SerialWrites::startNext() {
  writing_ = !waiting_.empty();
  if (!writing_) return;
  Write next(std::move(waiting_.front()));
  waiting_.pop_front();
  current_ = std::move(next.buffers);
  // The handler goes with the operation: a context torn down while the write waits destroys it,
  // and the connection it holds, instead of leaving the two holding each other.
  boost::asio::async_write(
      socket_, current_,
      [this, handler = std::move(next.handler)](boost::system::error_code error, size_t bytes) mutable {
        current_ = Buffers();  // its room would stay with an idle connection
        // The next write starts before this one's owner goes on, so the order asked for holds
        // whatever the owner asks for next.
        startNext();
        std::move(handler)(error, bytes);
      });
}

}  // namespace wsserver
