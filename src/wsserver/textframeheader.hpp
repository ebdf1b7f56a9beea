#pragma once

#include <boost/asio/buffer.hpp>

#include <array>
#include <cstddef>
#include <cstdint>

namespace wsserver {

// The header of one complete, unmasked text frame as a server sends it. A server's frames carry
// no mask, so a message encoded once goes to every dashboard as the same payload bytes behind
// these two to ten bytes. A compressed message (permessage-deflate) is marked by the first
// reserved bit, its payload being the compressed text.
class TextFrameHeader {
 public:
  TextFrameHeader(size_t payloadSize, bool compressed);

  boost::asio::const_buffer Buffer() const { return {bytes_.data(), size_}; }

 private:
  std::array<uint8_t, 10> bytes_{};
  uint8_t size_ = 0;
};

}  // namespace wsserver
