/*
 * Checks the text form of durations and the request log line that contains one.
 */
#include "platform/http/duration.hpp"

#include "platform/http/requestlog.hpp"

#include <gtest/gtest.h>

namespace {

using std::chrono::nanoseconds;

TEST(FormatDuration, PicksTheUnitAndTrimsTrailingZeros) {
  struct Case {
    int64_t ns;
    const char* text;
  };
  // Below one minute a single unit is used; from there on seconds stay even when zero, as in
  // 1h0m0s. 3723.5 seconds split into 3600, 120 and 3.5, giving 1h2m3.5s.
  for (const Case& c : {
           Case{0, "0s"},
           Case{1, "1ns"},
           Case{999, "999ns"},
           Case{1000, "1µs"},
           Case{1234, "1.234µs"},
           Case{1200, "1.2µs"},
           Case{999999, "999.999µs"},
           Case{1000000, "1ms"},
           Case{12345678, "12.345678ms"},
           Case{12000001, "12.000001ms"},
           Case{1000000000, "1s"},
           Case{1500000000, "1.5s"},
           Case{1000000001, "1.000000001s"},
           Case{59999999999, "59.999999999s"},
           Case{90000000000, "1m30s"},
           Case{3600000000000, "1h0m0s"},
           Case{3723500000000, "1h2m3.5s"},
           Case{-1500000000, "-1.5s"},
           Case{-512, "-512ns"},
       }) {
    EXPECT_EQ(http::FormatDuration(nanoseconds(c.ns)), c.text) << c.ns;
  }
}

TEST(RequestLogLine, LeavesTheRequestIdEmptyAndEndsWithAZeroWidthSpace) {
  // The two spaces after 4242 stand around the empty request id, and the bytes C2 B5 are the UTF-8
  // micro sign.
  EXPECT_EQ(http::RequestLogLine(4242, 404, nanoseconds(1234), "GET", "/v1/missing"),
            "4242  404 - 1.234\xC2\xB5s GET /v1/missing\xE2\x80\x8B\n");
}

}  // namespace
