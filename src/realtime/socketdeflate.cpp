#include "realtime/socketdeflate.hpp"

#include <zlib.h>

#include <limits>

namespace realtime {

namespace {

// JSON shrinks several times at the fastest level; the higher ones cost far more time for little.
constexpr int compressionLevel = Z_BEST_SPEED;
constexpr int rawDeflateWindowBits = -15;  // negative: no zlib header or trailer
constexpr int memoryLevel = 8;
constexpr size_t syncFlushTailBytes = 4;  // 00 00 ff ff

}  // namespace

std::optional<std::string> DeflateMessage(std::string_view text) {
  if (text.size() > std::numeric_limits<uInt>::max() / 2) return std::nullopt;
  z_stream stream{};
  if (deflateInit2(&stream, compressionLevel, Z_DEFLATED, rawDeflateWindowBits, memoryLevel, Z_DEFAULT_STRATEGY) !=
      Z_OK)
    return std::nullopt;
  // With room for the worst case, one call takes all of the text.
  std::string out(deflateBound(&stream, text.size()) + syncFlushTailBytes, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  int result = deflate(&stream, Z_SYNC_FLUSH);
  size_t written = stream.total_out;
  deflateEnd(&stream);
  if (result != Z_OK || stream.avail_in != 0 || written < syncFlushTailBytes) return std::nullopt;
  out.resize(written - syncFlushTailBytes);
  return out;
}

}  // namespace realtime
