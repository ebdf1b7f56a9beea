/*
 * Checks that the hand-written response head is byte for byte the one Boost.Beast would write. One
 * test builds both heads from the same response and compares them; the other spells a head out, so
 * that an error shared by both sides would still show.
 */
#include "platform/http/responsehead.hpp"

#include <gtest/gtest.h>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/serializer.hpp>

namespace {

namespace bhttp = boost::beast::http;

// The same head as the HTTP library writes it, which is what clients have always been sent.
std::string libraryHead(const http::Response& response, unsigned version, std::optional<std::uint64_t> length,
                        bool keepAlive) {
  bhttp::response<bhttp::empty_body> message;
  // Versions are written as in Beast: 11 is HTTP/1.1 and 10 is HTTP/1.0.
  message.version(version);
  message.result(response.status);
  // Without a reason set here, the library falls back to its own text for the status.
  if (std::string_view reason = http::ReasonPhrase(response.status); !reason.empty()) message.reason(reason);
  for (const auto& [name, value] : response.headers) message.insert(name, value);
  if (length) message.content_length(*length);
  // This comes after the version because the header depends on it: 1.1 names the connection when
  // it closes, 1.0 when it is kept.
  message.keep_alive(keepAlive);
  bhttp::response_serializer<bhttp::empty_body> serializer(message);
  std::string head;
  boost::beast::error_code error;
  while (!serializer.is_header_done()) {
    // The serializer hands out buffers and moves on once they are consumed, so the loop would not
    // end without the consume call.
    serializer.next(error, [&](boost::beast::error_code&, const auto& buffers) {
      head += boost::beast::buffers_to_string(buffers);
      serializer.consume(boost::beast::buffer_bytes(buffers));
    });
  }
  return head;
}

TEST(ResponseHead, IsWhatTheHttpLibraryWrites) {
  struct Case {
    unsigned status;
    unsigned version;
    std::optional<std::uint64_t> length;
    bool keepAlive;
  };
  http::Response answer = http::Response::Text(200, "ignored");
  answer.SetHeader("Last-Modified", "Sun, 06 Nov 1994 08:49:37 GMT");
  answer.SetHeader("x-custom", "a, b");
  for (const Case& c :
       {Case{200, 11, 16384, true}, Case{200, 11, 0, false}, Case{304, 11, std::nullopt, true}, Case{206, 10, 5, true},
        Case{404, 10, 9, false}, Case{299, 11, 1, true}, Case{204, 11, std::nullopt, false}}) {
    answer.status = c.status;
    // The text already in the string shows that the head is appended and does not replace it.
    std::string head = "kept ";
    http::AppendResponseHead(head, answer, c.version, c.length, c.keepAlive);
    EXPECT_EQ(head, "kept " + libraryHead(answer, c.version, c.length, c.keepAlive))
        << c.status << " " << c.version << " " << c.keepAlive;
  }
}

TEST(ResponseHead, SpellsTheStatusLineAndFieldsOut) {
  http::Response answer = http::Response::Json(201, "{}");
  std::string head;
  http::AppendResponseHead(head, answer, 11, 2, false);
  EXPECT_EQ(head,
            "HTTP/1.1 201 Created\r\nContent-Type: application/json\r\nContent-Length: 2\r\nConnection: close\r\n\r\n");
}

}  // namespace
