/*
 * Hashes, compares and decodes secrets and texts with OpenSSL and libcrypt. One SHA-256 helper
 * serves both the hex digest and the comparison of secrets. The bcrypt functions go through
 * crypt_r, whose setting string carries the variant, the cost and the salt. No state is shared
 * between calls.
 */
#include "platform/crypto/hashing.hpp"

#include <crypt.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <array>
#include <cstring>
#include <memory>

namespace crypto {

namespace {

std::array<unsigned char, SHA256_DIGEST_LENGTH> sha256(std::string_view data) {
  std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
  SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest.data());
  return digest;
}

}  // namespace

bool SecretsEqual(std::string_view a, std::string_view b) {
  // Hashing first brings both sides to the same 32 bytes, so texts of different length can be
  // compared without an early exit.
  const auto digestA = sha256(a);
  const auto digestB = sha256(b);
  return CRYPTO_memcmp(digestA.data(), digestB.data(), digestA.size()) == 0;
}

std::string Sha256Hex(std::string_view data) {
  const auto digest = sha256(data);
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(digest.size() * 2);
  for (unsigned char c : digest) {
    // High half first: the byte 0xaf becomes "af".
    out += hex[c >> 4];
    out += hex[c & 0x0f];
  }
  return out;
}

std::optional<std::string> BcryptHash(std::string_view password, int cost) {
  // bcrypt reads at most 72 bytes and stops at a NUL byte; passwords here are at most 64 bytes.
  if (password.find('\0') != std::string_view::npos) return std::nullopt;
  // bcrypt takes a salt of 128 bits, hence 16 bytes.
  std::array<char, 16> entropy{};
  if (RAND_bytes(reinterpret_cast<unsigned char*>(entropy.data()), entropy.size()) != 1) return std::nullopt;
  std::array<char, CRYPT_GENSALT_OUTPUT_SIZE> salt{};
  // The cost is an exponent: 10 means 2^10 = 1024 rounds.
  if (!crypt_gensalt_rn("$2b$", static_cast<unsigned long>(cost), entropy.data(), static_cast<int>(entropy.size()),
                        salt.data(), static_cast<int>(salt.size())))
    return std::nullopt;
  // The structure takes tens of kilobytes, so it lives on the heap; make_unique also zeroes it, as
  // crypt_r expects before its first use.
  auto data = std::make_unique<crypt_data>();
  std::string pw(password);
  const char* hashed = crypt_r(pw.c_str(), salt.data(), data.get());
  // crypt_r reports failure either by null or by a text beginning with "*".
  if (!hashed || hashed[0] == '*') return std::nullopt;
  return std::string(hashed);
}

bool BcryptVerify(std::string_view password, const std::string& hash) {
  if (hash.size() < 7 || hash[0] != '$' || hash[1] != '2' || hash[3] != '$') return false;
  if (password.find('\0') != std::string_view::npos) return false;
  auto data = std::make_unique<crypt_data>();
  std::string pw(password);
  // The stored hash serves as the setting: crypt_r takes the cost and salt from its front and
  // returns a full hash to compare with it.
  const char* hashed = crypt_r(pw.c_str(), hash.c_str(), data.get());
  if (!hashed || hashed[0] == '*') return false;
  size_t n = std::strlen(hashed);
  if (n != hash.size()) return false;
  // Constant-time comparison of equal-length texts.
  unsigned char diff = 0;
  for (size_t i = 0; i < n; ++i) diff |= static_cast<unsigned char>(hashed[i] ^ hash[i]);
  return diff == 0;
}

std::optional<std::string> Base64Decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (size_t i = 0; i < text.size(); i += 4) {
    int v[4];
    int pad = 0;
    for (int j = 0; j < 4; ++j) {
      char c = text[i + j];
      if (c == '=') {
        // Padding only at the very end, in the last one or two places.
        if (i + 4 != text.size() || j < 2) return std::nullopt;
        v[j] = 0;
        ++pad;
      } else {
        if (pad) return std::nullopt;
        v[j] = value(c);
        if (v[j] < 0) return std::nullopt;
      }
    }
    // Four 6-bit values make three bytes. "TWE=" gives 19, 22, 4 and 0, which join to the bytes
    // 'M', 'a' and 0; the one "=" drops the last.
    unsigned triple = (unsigned(v[0]) << 18) | (unsigned(v[1]) << 12) | (unsigned(v[2]) << 6) | unsigned(v[3]);
    out += static_cast<char>((triple >> 16) & 0xff);
    if (pad < 2) out += static_cast<char>((triple >> 8) & 0xff);
    if (pad < 1) out += static_cast<char>(triple & 0xff);
  }
  return out;
}

}  // namespace crypto
