/*
 * Tests how NextOutputFrame picks the next piece of a growing output without splitting a UTF-8
 * character at its edges while more may follow. Offsets and lengths count bytes, and no frame
 * means that nothing whole is ready.
 */
#include "workflows/liveoutput.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace {

using workflows::NextOutputFrame;
using workflows::OutputFrame;

TEST(NextOutputFrame, SendsWhatFollowsOnWholeCharactersWithinTheLimit) {
  const std::string e9 = "\xc3\xa9";        // é, two bytes
  const std::string euro = "\xe2\x82\xac";  // €, three bytes
  struct Case {
    const char* name;
    std::string output;
    size_t sent;
    // When more than this is waiting, the older part is skipped. "aaaa", é and "bcd" make 9 bytes,
    // so a limit of 4 points to offset 5, inside é; the frame moves on to 6 and carries 3 bytes.
    size_t max;
    bool ended;
    std::optional<OutputFrame> expected;
  };
  const Case cases[] = {
      {"all new", "abc", 0, 10, false, OutputFrame{0, 3}},
      {"after what was sent", "abcdef", 4, 10, false, OutputFrame{4, 2}},
      {"nothing new", "abc", 3, 10, false, std::nullopt},
      {"a character's last byte still to come", "ab" + euro.substr(0, 2), 0, 10, false, OutputFrame{0, 2}},
      {"only half a character new", "ab" + e9.substr(0, 1), 2, 10, false, std::nullopt},
      {"the whole character once it came", "ab" + euro, 2, 10, false, OutputFrame{2, 3}},
      {"the rest as it is at the end", "ab" + euro.substr(0, 2), 2, 10, true, OutputFrame{2, 2}},
      {"over the limit: the newest part", "0123456789", 0, 4, false, OutputFrame{6, 4}},
      {"the newest part begins on a whole character", "aaaa" + e9 + "bcd", 0, 4, false, OutputFrame{6, 3}},
      {"a lone continuation byte is sent as it is", "a\x80", 0, 10, false, OutputFrame{0, 2}},
  };
  for (const Case& c : cases) EXPECT_EQ(NextOutputFrame(c.output, c.sent, c.max, c.ended), c.expected) << c.name;
}

}  // namespace
