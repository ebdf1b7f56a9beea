// Compact JSON text in the form dashboards and log readers expect: keys in the order given,
// numbers in their shortest round-trip form without an exponent between 1e-6 and 1e21, and
// "<", ">", "&", U+2028 and U+2029 escaped so the text is safe inside HTML.
#include <spdlog/spdlog.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <stdexcept>

#include "base/jsonwriter.hpp"
#include "base/utils.hpp"

namespace base {

namespace {

constexpr char kHex[] = "0123456789abcdef";

void writeEscape(std::string& out, unsigned code) {
  out += "\\u";
  out += kHex[(code >> 12) & 0xF];
  out += kHex[(code >> 8) & 0xF];
  out += kHex[(code >> 4) & 0xF];
  out += kHex[code & 0xF];
}

// Length of the valid UTF-8 sequence at text[i], or 0 when it is not one.
size_t utf8SequenceLength(std::string_view text, size_t i) {
  unsigned char c = static_cast<unsigned char>(text[i]);
  size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
  if (len == 0 || i + len > text.size()) return 0;
  for (size_t k = 1; k < len; ++k)
    if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 0;
  unsigned cp = len == 1 ? c : c & (0xFF >> (len + 1));
  for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
  static constexpr unsigned kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMinimum[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

// The bytes that go out as they are: printable ASCII but for the quote, the backslash and the
// three markup characters.
constexpr auto kPlain = [] {
  std::array<bool, 256> plain{};
  for (unsigned c = 0x20; c < 0x80; ++c) plain[c] = c != '"' && c != '\\' && c != '<' && c != '>' && c != '&';
  return plain;
}();

size_t plainRunEnd(std::string_view text, size_t from) {
  while (from < text.size() && kPlain[static_cast<unsigned char>(text[from])]) ++from;
  return from;
}

// The text in quotes, then `suffix` (the colon after a key).
void writeString(std::string& out, std::string_view text, std::string_view suffix = {}) {
  size_t i = plainRunEnd(text, 0);
  if (i == text.size()) {
    // Most texts need no escape: they go in with their quotes in one step, without a size check
    // per character.
    size_t at = out.size();
    out.resize(at + text.size() + 2 + suffix.size());
    char* end = out.data() + at;
    *end++ = '"';
    end = std::copy(text.begin(), text.end(), end);
    *end++ = '"';
    std::copy(suffix.begin(), suffix.end(), end);
    return;
  }
  out += '"';
  out.append(text.data(), i);
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      switch (c) {
        case '"':
          out += "\\\"";
          break;
        case '\\':
          out += "\\\\";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\r':
          out += "\\r";
          break;
        case '\t':
          out += "\\t";
          break;
        default:  // "<", ">", "&" and the other control characters
          writeEscape(out, c);
      }
      ++i;
    } else if (size_t len = utf8SequenceLength(text, i); len == 0) {  // invalid UTF-8: the replacement character
      out += "\\ufffd";
      ++i;
    } else {
      std::string_view sequence = text.substr(i, len);
      if (sequence == "\xE2\x80\xA8" || sequence == "\xE2\x80\xA9")
        writeEscape(out, sequence[2] == '\xA8' ? 0x2028 : 0x2029);
      else
        out += sequence;
      i += len;
    }
    // Runs of plain text are copied whole.
    size_t plain = plainRunEnd(text, i);
    out.append(text.data() + i, plain - i);
    i = plain;
  }
  out += '"';
  out += suffix;
}

void writeDouble(std::string& out, double value) {
  if (!std::isfinite(value)) throw std::invalid_argument("json: unsupported value: " + std::to_string(value));
  double magnitude = std::fabs(value);
  bool scientific = magnitude != 0 && (magnitude < 1e-6 || magnitude >= 1e21);
  char buf[64];
  auto result = std::to_chars(buf, buf + sizeof buf, value,
                              scientific ? std::chars_format::scientific : std::chars_format::fixed);
  std::string text(buf, result.ptr);
  if (scientific) {  // "1e-07" is written "1e-7"
    size_t e = text.find('e');
    if (e != std::string::npos && e + 2 < text.size() && text[e + 2] == '0' && e + 3 < text.size())
      text.erase(e + 2, 1);
  }
  out += text;
}

}  // namespace

void JsonWriter::separate() {
  if (afterValue_) out_ += ',';
  afterValue_ = true;
}

JsonWriter& JsonWriter::open(char bracket) {
  separate();
  out_ += bracket;
  afterValue_ = false;
  return *this;
}

JsonWriter& JsonWriter::close(char bracket) {
  out_ += bracket;
  afterValue_ = true;
  return *this;
}

JsonWriter& JsonWriter::BeginObject() { return open('{'); }
JsonWriter& JsonWriter::EndObject() { return close('}'); }
JsonWriter& JsonWriter::BeginArray() { return open('['); }
JsonWriter& JsonWriter::EndArray() { return close(']'); }

JsonWriter& JsonWriter::Key(std::string_view key) {
  separate();
  writeString(out_, key, ":");
  afterValue_ = false;
  return *this;
}

JsonWriter& JsonWriter::String(std::string_view text) {
  separate();
  writeString(out_, text);
  return *this;
}

JsonWriter& JsonWriter::Uint(uint64_t number) {
  separate();
  char digits[24];
  out_.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
  return *this;
}

JsonWriter& JsonWriter::Null() {
  separate();
  out_ += "null";
  return *this;
}

JsonWriter& JsonWriter::Value(const boost::json::value& value) {
  switch (value.kind()) {
    case boost::json::kind::null:
      return Null();
    case boost::json::kind::bool_:
      separate();
      out_ += value.get_bool() ? "true" : "false";
      return *this;
    case boost::json::kind::int64:
      separate();
      out_ += std::to_string(value.get_int64());
      return *this;
    case boost::json::kind::uint64:
      return Uint(value.get_uint64());
    case boost::json::kind::double_:
      separate();
      writeDouble(out_, value.get_double());
      return *this;
    case boost::json::kind::string:
      return String(value.get_string());
    case boost::json::kind::array:
      BeginArray();
      for (const auto& element : value.get_array()) Value(element);
      return EndArray();
    case boost::json::kind::object:
      BeginObject();
      for (const auto& member : value.get_object()) Key(member.key()).Value(member.value());
      return EndObject();
  }
  return *this;
}

std::string MarshalJson(const boost::json::value& value) {
  JsonWriter writer;
  try {
    writer.Value(value);
  } catch (const std::exception& e) {
    logMarshalFailure(e);
    return {};
  }
  return writer.Take();
}

}  // namespace base
