/*
 * Fills in the frame header once at construction, leaving Buffer() to expose only the bytes in
 * use.
 */
#include "wsserver/textframeheader.hpp"

namespace wsserver {

namespace {

constexpr uint8_t finalTextFrame = 0x81;
constexpr uint8_t compressedMessage = 0x40;  // RSV1
constexpr uint8_t sixteenBitLength = 126;
constexpr uint8_t sixtyFourBitLength = 127;
constexpr size_t largestOneByteLength = 125;
constexpr size_t largestSixteenBitLength = 0xffff;

}  // namespace

TextFrameHeader::TextFrameHeader(size_t payloadSize, bool compressed) {
  bytes_[0] = compressed ? finalTextFrame | compressedMessage : finalTextFrame;
  // The length in the fewest bytes that hold it, in network byte order.
  size_t lengthBytes = 0;
  if (payloadSize <= largestOneByteLength) {
    bytes_[1] = static_cast<uint8_t>(payloadSize);
  } else if (payloadSize <= largestSixteenBitLength) {
    bytes_[1] = sixteenBitLength;
    lengthBytes = 2;
  } else {
    bytes_[1] = sixtyFourBitLength;
    lengthBytes = 8;
  }
  // Fills from the last length byte backwards, lowest byte first: for a payload of 1000 (0x03E8),
  // bytes_[3] gets 0xE8, then bytes_[2] gets 0x03, and the header is 4 bytes long.
  for (size_t i = 0; i < lengthBytes; ++i)
    bytes_[1 + lengthBytes - i] = static_cast<uint8_t>(static_cast<uint64_t>(payloadSize) >> (8 * i));
  size_ = static_cast<uint8_t>(2 + lengthBytes);
}

}  // namespace wsserver
