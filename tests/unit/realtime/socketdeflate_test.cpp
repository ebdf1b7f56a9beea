/*
 * Checks message compression by undoing it with zlib as a receiver would. The output of
 * DeflateMessage must inflate to the original text, repetitive rows must shrink well, and an
 * EncodedMessage must keep one compressed copy.
 */
#include "realtime/socketdeflate.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>

#include "realtime/socket.hpp"

namespace {

// What a browser does with a compressed message's payload: add back the sync flush's end and
// inflate with a fresh raw inflater.
std::string inflatedByTheReceiver(std::string payload) {
  // The explicit length is needed because the literal starts with NUL bytes; without it the string
  // would be empty.
  payload += std::string("\x00\x00\xff\xff", 4);
  z_stream stream{};
  // Negative window bits select raw deflate, without zlib header or checksum; 15 allows the full
  // 32 KiB window.
  EXPECT_EQ(inflateInit2(&stream, -15), Z_OK);
  std::string out;
  char piece[16384];
  stream.next_in = reinterpret_cast<Bytef*>(payload.data());
  stream.avail_in = static_cast<uInt>(payload.size());
  int result = Z_OK;
  do {
    stream.next_out = reinterpret_cast<Bytef*>(piece);
    stream.avail_out = sizeof piece;
    result = inflate(&stream, Z_SYNC_FLUSH);
    out.append(piece, sizeof piece - stream.avail_out);
  } while (result == Z_OK && stream.avail_in > 0);
  // The payload holds no final block, so Z_STREAM_END is not expected; Z_BUF_ERROR only says that
  // no further progress was possible.
  EXPECT_TRUE(result == Z_OK || result == Z_BUF_ERROR) << result;
  EXPECT_EQ(stream.avail_in, 0u);
  inflateEnd(&stream);
  return out;
}

// The ids 0, 7919, 15838 and so on keep the rows from being identical, and the closing null takes
// up the last comma so that the array stays valid JSON.
std::string groupTaskRows(size_t count) {
  std::string text = R"({"Cmd":1,"Body":{"GroupTasks":[)";
  for (size_t i = 0; i < count; ++i)
    text += R"({"Id":")" + std::to_string(i * 7919) + R"(","Status":2,"Steps":[{"Step":1,"Log":"done"}]},)";
  return text + "null]}}";
}

// The fixed seed gives the same bytes on every run.
std::string noise(size_t size) {
  std::mt19937 random(7);
  std::string text(size, '\0');
  for (char& c : text) c = static_cast<char>(random());
  return text;
}

TEST(DeflateMessage, InflatesBackToTheTextWithoutTheFlushEnd) {
  struct Case {
    const char* name;
    std::string text;
  };
  for (const Case& c :
       {Case{"one byte", "x"}, Case{"a short frame", R"({"Cmd":2,"Body":null})"},
        Case{"rows past the 32 KiB window", groupTaskRows(20000)}, Case{"incompressible", noise(100000)}}) {
    auto deflated = realtime::DeflateMessage(c.text);
    ASSERT_TRUE(deflated) << c.name;
    EXPECT_NE(deflated->substr(deflated->size() >= 4 ? deflated->size() - 4 : 0), std::string("\x00\x00\xff\xff", 4))
        << c.name;
    EXPECT_EQ(inflatedByTheReceiver(*deflated), c.text) << c.name;
  }
}

TEST(DeflateMessage, RowsShrinkSeveralTimes) {
  std::string text = groupTaskRows(20000);
  EXPECT_LT(realtime::DeflateMessage(text)->size() * 4, text.size());
}

TEST(EncodedMessage, CompressesOnceForAllReceivers) {
  realtime::EncodedMessage message(groupTaskRows(100));
  const auto& first = message.Deflated();
  // The same address on the second call shows that a stored result is returned.
  EXPECT_EQ(&message.Deflated(), &first);
  EXPECT_EQ(inflatedByTheReceiver(*first), message.Text());
}

}  // namespace
