/*
 * Compares the frame headers TextFrameHeader builds with those Boost.Beast sends for the same
 * payload. The library's bytes are captured over an in-memory stream pair, and what precedes the
 * payload is the expected header. Compressed headers are then checked against the plain ones.
 */
#include "wsserver/textframeheader.hpp"

#include <gtest/gtest.h>
#include <boost/asio/io_context.hpp>
#include <boost/beast/_experimental/test/stream.hpp>
#include <boost/beast/websocket.hpp>

#include <string>

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;

// The bytes the library itself sends as a server for one text message in one frame.
std::string framedByTheLibrary(const std::string& payload) {
  net::io_context context;
  beast::test::stream serverEnd(context);
  beast::test::stream clientEnd(context);
  serverEnd.connect(clientEnd);
  websocket::stream<beast::test::stream&> server(serverEnd);
  websocket::stream<beast::test::stream&> client(clientEnd);
  // Both sides start asynchronously because each waits for the other; a blocking call here would
  // never return on this single thread.
  server.async_accept([](beast::error_code error) { EXPECT_FALSE(error) << error.message(); });
  client.async_handshake("127.0.0.1", "/ws", [](beast::error_code error) { EXPECT_FALSE(error) << error.message(); });
  context.run();
  // Otherwise the library may split a long payload over several frames, and there would be no
  // single header to compare.
  server.auto_fragment(false);
  server.text(true);
  server.write(net::buffer(payload));
  // The client's handshake has already consumed the server's response, so only the frame is left.
  return std::string(clientEnd.str());
}

TEST(TextFrameHeaderTest, FramesAsTheLibraryDoesAtEveryLengthBoundary) {
  // Up to 125 the length fits the second byte, up to 65535 it takes two more, and from 65536 eight
  // more: headers of 2, 4 and 10 bytes.
  for (size_t size : {0, 1, 125, 126, 127, 65535, 65536, 70000}) {
    std::string payload(size, 'p');
    std::string expected = framedByTheLibrary(payload);
    wsserver::TextFrameHeader header(size, false);
    std::string ours(static_cast<const char*>(header.Buffer().data()), header.Buffer().size());
    ASSERT_GE(expected.size(), size) << size;
    EXPECT_EQ(ours, expected.substr(0, expected.size() - size)) << size;
    EXPECT_EQ(expected.substr(expected.size() - size), payload) << size;
  }
}

TEST(TextFrameHeaderTest, MarksACompressedMessageWithTheFirstReservedBit) {
  for (size_t size : {0, 1000, 70000}) {
    wsserver::TextFrameHeader plain(size, false);
    wsserver::TextFrameHeader compressed(size, true);
    std::string expected(static_cast<const char*>(plain.Buffer().data()), plain.Buffer().size());
    // A plain final text frame starts with 0x81; the first reserved bit, 0x40, makes it 0xc1.
    expected[0] = static_cast<char>(0xc1);
    EXPECT_EQ(std::string(static_cast<const char*>(compressed.Buffer().data()), compressed.Buffer().size()), expected)
        << size;
  }
}

}  // namespace
