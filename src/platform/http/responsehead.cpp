/*
 * Writes the status line and headers of an answer as text at the end of a caller's buffer. Nothing
 * already in the buffer is cleared, so the caller decides when to empty it.
 */
#include "platform/http/responsehead.hpp"

#include <boost/beast/http/status.hpp>

#include <charconv>
#include <string_view>

namespace http {

namespace {

void appendNumber(std::string& out, std::uint64_t number) {
  // The largest 64-bit value has 20 digits, so the conversion cannot run out of room and its error
  // needs no check.
  char digits[20];
  auto [end, error] = std::to_chars(digits, digits + sizeof digits, number);
  out.append(digits, end);
}

void appendField(std::string& out, std::string_view name, std::string_view value) {
  out.append(name).append(": ").append(value).append("\r\n");
}

}  // namespace

void AppendResponseHead(std::string& out, const Response& response, unsigned version,
                        std::optional<std::uint64_t> contentLength, bool keepAlive) {
  std::string_view reason = ReasonPhrase(response.status);
  if (reason.empty()) {
    // Codes without a phrase of our own get the one Beast knows.
    reason = boost::beast::http::obsolete_reason(static_cast<boost::beast::http::status>(response.status));
  }
  out.append("HTTP/");
  // The version is major times ten plus minor: 11 becomes "1.1" and 10 becomes "1.0".
  out.push_back(static_cast<char>('0' + version / 10));
  out.push_back('.');
  out.push_back(static_cast<char>('0' + version % 10));
  out.push_back(' ');
  appendNumber(out, response.status);
  out.push_back(' ');
  out.append(reason).append("\r\n");
  for (const auto& [name, value] : response.headers) appendField(out, name, value);
  // A length of zero is still written; just an absent one leaves the line out.
  if (contentLength) {
    out.append("Content-Length: ");
    appendNumber(out, *contentLength);
    out.append("\r\n");
  }
  // HTTP/1.1 keeps a connection open unless told otherwise, HTTP/1.0 closes it unless told otherwise.
  if (version >= 11 && !keepAlive) appendField(out, "Connection", "close");
  if (version < 11 && keepAlive) appendField(out, "Connection", "keep-alive");
  out.append("\r\n");
}

}  // namespace http
