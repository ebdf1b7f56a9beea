/*
 * Text helpers for random tokens, password lengths, key lookup and lower-casing. FindKey uses
 * EqualFold for its second pass, which folds ASCII letters only, whereas ToLowerUnicode decodes
 * UTF-8 and can map other letters too. The only state kept between calls is the locale that
 * ToLowerUnicode builds on first use.
 */
#include "base/utils.hpp"

#include <spdlog/spdlog.h>

#include <locale>

#include "base/globals.hpp"
#include "platform/crypto/random.hpp"

namespace base {

namespace {
constexpr std::string_view kSessionAlphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
}

// Defined here so that the MarshalJson template in the header can report a failure without
// including spdlog.
void logMarshalFailure(const std::exception& e) { spdlog::error("Failed to marshal json {}", e.what()); }

std::optional<std::string> GenerateSession() {
  std::string token(36, '-');
  for (size_t i = 0; i < token.size(); ++i) {
    auto index = crypto::RandomBelow(static_cast<uint32_t>(kSessionAlphabet.size()));
    if (!index) {
      spdlog::error("Failed to session: {}", "random source failed");
      return std::nullopt;
    }
    // An index is drawn for the four "-" places too and then dropped, so 36 draws give 32 random
    // characters.
    if (i != 8 && i != 13 && i != 18 && i != 23) token[i] = kSessionAlphabet[*index];
  }
  return token;
}

bool IsPasswordLengthValid(std::string_view password) {
  if (password.size() < MinPassword || password.size() > MaxPassword) {
    spdlog::error("Password length not valid");
    return false;
  }
  return true;
}

bool EqualFold(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// The pointer leads into the given object, so it is good only while that object lives unchanged.
// For the key "id", {"ID":1,"Id":2} gives the value 1.
const boost::json::value* FindKey(const boost::json::object& object, std::string_view key) {
  if (auto it = object.find(key); it != object.end()) return &it->value();
  for (const auto& member : object)
    if (EqualFold(member.key(), key)) return &member.value();
  return nullptr;
}

std::string ToLowerUnicode(std::string_view text) {
  // A locale object of its own keeps the process-wide C locale untouched.
  static const std::locale utf8 = [] {
    try {
      return std::locale("C.UTF-8");
    } catch (const std::exception&) {
      // Where the system has no C.UTF-8, ASCII letters are still lowered but others may stay as
      // they are.
      return std::locale::classic();
    }
  }();
  const auto& ctype = std::use_facet<std::ctype<wchar_t>>(utf8);
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + len > text.size()) {  // not UTF-8: keep the byte as it is
      out += text[i++];
      continue;
    }
    // The mask drops the length bits of the lead byte. C3 84: 0xC3 & 0x1F is 0x03, and the next
    // byte makes it 0xC4; its lower case 0xE4 is written as C3 A4.
    char32_t cp = len == 1 ? c : c & (0xFF >> (len + 1));
    for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    char32_t lower = static_cast<char32_t>(ctype.tolower(static_cast<wchar_t>(cp)));
    // The length is chosen anew from the lowered value, as it can differ from the input's: the
    // three-byte Kelvin sign becomes a one-byte "k".
    if (lower < 0x80) {
      out += static_cast<char>(lower);
    } else if (lower < 0x800) {
      out += static_cast<char>(0xC0 | (lower >> 6));
      out += static_cast<char>(0x80 | (lower & 0x3F));
    } else if (lower < 0x10000) {
      out += static_cast<char>(0xE0 | (lower >> 12));
      out += static_cast<char>(0x80 | ((lower >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (lower & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (lower >> 18));
      out += static_cast<char>(0x80 | ((lower >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((lower >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (lower & 0x3F));
    }
    i += len;
  }
  return out;
}

}  // namespace base
