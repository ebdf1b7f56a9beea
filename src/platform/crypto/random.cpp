/*
 * Draws numbers and identifiers from OpenSSL's RAND_bytes, and gives an empty result when that
 * fails.
 */
#include "platform/crypto/random.hpp"

#include <openssl/rand.h>

#include <array>
#include <cstdio>

namespace crypto {

// The bound must be at least 1, since it is used as a divisor.
std::optional<uint32_t> RandomBelow(uint32_t bound) {
  // Rejection sampling keeps every value equally likely.
  const uint32_t limit = UINT32_MAX - UINT32_MAX % bound;
  // For a bound of 10 the limit is 4294967290, so the six highest draws are thrown away and drawn
  // again.
  for (;;) {
    uint32_t value;
    if (RAND_bytes(reinterpret_cast<unsigned char*>(&value), sizeof value) != 1) return std::nullopt;
    if (value < limit) return value % bound;
  }
}

std::optional<std::string> NewUuid() {
  std::array<unsigned char, 16> b{};
  if (RAND_bytes(b.data(), static_cast<int>(b.size())) != 1) return std::nullopt;
  // The version digit becomes 4, and the next line sets the variant bits, so the fourth group
  // begins with 8, 9, a or b.
  b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);
  b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);
  char out[37];
  std::snprintf(out, sizeof out, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1],
                b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
  return std::string(out, 36);
}

}  // namespace crypto
