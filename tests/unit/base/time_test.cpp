/*
 * Checks the conversion between points in time and two text forms: RFC 3339, which carries its
 * offset, and the database form, which is local time without one. Tests whose result depends on
 * the local zone hold a ZoneOverride while they run. The parsers report bad text differently:
 * ParseRfc3339 returns an empty optional, ParseDatabaseTime returns ZeroTime.
 */
#include "base/time.hpp"

#include <gtest/gtest.h>

#include "support/zoneoverride.hpp"

namespace {

using namespace std::chrono;
using timetest::ZoneOverride;

// Takes its fields as UTC whatever zone is in force, so the expected values never pass through the
// code being tested.
base::Time at(int y, unsigned mo, unsigned d, int h, int mi, int s, int micros = 0) {
  return base::Time{sys_days{year{y} / month{mo} / day{d}}.time_since_epoch() + hours{h} + minutes{mi} + seconds{s} +
                    microseconds{micros}};
}

TEST(FormatRfc3339, WritesTheZeroTimeAsYearOneUtcInEveryZone) {
  // Berlin is ahead of UTC, so a conversion to local time would show in the text; the zero time
  // has to skip it.
  ZoneOverride zone(timetest::Berlin);
  EXPECT_EQ(base::FormatRfc3339(base::ZeroTime), "0001-01-01T00:00:00Z");
}

TEST(FormatRfc3339, WritesLocalTimeWithOffsetAndTrimmedFraction) {
  struct Case {
    const char* zone;
    base::Time time;
    const char* text;
  };
  // Berlin is at +01:00 in January and +02:00 in July, so 23:30 UTC on the 15th becomes 00:30 on
  // the 16th. Trailing zeros of the fraction are cut, 250000 microseconds giving .25, and a zero
  // fraction is left out with its point.
  const Case cases[] = {
      {timetest::Utc, at(2024, 3, 2, 10, 0, 0), "2024-03-02T10:00:00Z"},
      {timetest::Utc, at(2024, 3, 2, 10, 0, 0, 500000), "2024-03-02T10:00:00.5Z"},
      {timetest::Utc, at(2024, 3, 2, 10, 0, 0, 123456), "2024-03-02T10:00:00.123456Z"},
      {timetest::Utc, at(2024, 3, 2, 10, 0, 0, 1000), "2024-03-02T10:00:00.001Z"},
      {timetest::Berlin, at(2024, 1, 15, 23, 30, 0), "2024-01-16T00:30:00+01:00"},
      {timetest::Berlin, at(2024, 7, 1, 12, 0, 0, 250000), "2024-07-01T14:00:00.25+02:00"},
      {timetest::MinusHalfHours, at(2024, 1, 1, 2, 0, 0), "2023-12-31T22:30:00-03:30"},
  };
  for (const Case& c : cases) {
    ZoneOverride zone(c.zone);
    EXPECT_EQ(base::FormatRfc3339(c.time), c.text) << c.zone;
  }
}

TEST(ParseRfc3339, ReadsWhatFormatWritesInAnyZone) {
  // The extremes of the fraction are here, 999999 and a single microsecond, which survive only if
  // all six digits are written and read.
  const base::Time times[] = {at(2024, 3, 2, 10, 0, 0), at(2024, 7, 1, 12, 0, 0, 250000),
                              at(1999, 12, 31, 23, 59, 59, 999999), at(2024, 2, 29, 0, 0, 0, 1)};
  for (const char* name : {timetest::Utc, timetest::Berlin, timetest::MinusHalfHours}) {
    ZoneOverride zone(name);
    for (base::Time t : times) {
      auto parsed = base::ParseRfc3339(base::FormatRfc3339(t));
      ASSERT_TRUE(parsed) << base::FormatRfc3339(t);
      EXPECT_EQ(*parsed, t) << base::FormatRfc3339(t);
    }
  }
}

TEST(ParseRfc3339, AppliesTheOffsetAndKeepsMicroseconds) {
  // The offset is taken off to reach UTC: 00:30 at +01:00 is 23:30 on the day before.
  EXPECT_EQ(base::ParseRfc3339("2024-01-16T00:30:00+01:00"), at(2024, 1, 15, 23, 30, 0));
  EXPECT_EQ(base::ParseRfc3339("2023-12-31T22:30:00-03:30"), at(2024, 1, 1, 2, 0, 0));
  // Digits after the sixth are cut, not rounded; rounding would give 123457.
  EXPECT_EQ(base::ParseRfc3339("2024-03-02T10:00:00.123456789Z"), at(2024, 3, 2, 10, 0, 0, 123456));
  EXPECT_EQ(base::ParseRfc3339("0001-01-01T00:00:00Z"), base::ZeroTime);
}

TEST(ParseRfc3339, RefusesMalformedAndImpossibleTimes) {
  // Shape and range both count. Signs inside a field, as in "-1" and "+2", must be refused
  // although common number parsers accept them, and 29 February fails in 2023, which is no leap
  // year.
  for (const char* text :
       {"", "2024-03-02", "2024-03-02T10:00:00", "2024-03-02 10:00:00Z", "2024-03-02T10:00:00+0100",
        "2024-03-02T10:00:00Zjunk", "2024-03-02T10:00:00.Z", "2024-13-02T10:00:00Z", "2024-02-30T10:00:00Z",
        "2023-02-29T10:00:00Z", "2024-00-10T10:00:00Z", "2024-03-02T24:00:00Z", "2024-03-02T10:60:00Z",
        "2024-03-02T10:00:60Z", "2024--1-02T10:00:00Z", "2024-03-+2T10:00:00Z", "2024-03-02T10:00:00+24:00",
        "2024-03-02T10:00:00+01:60"}) {
    EXPECT_FALSE(base::ParseRfc3339(text)) << text;
  }
}

TEST(FormatDatabaseTime, WritesLocalTimeAndTheZeroDate) {
  ZoneOverride zone(timetest::Berlin);
  EXPECT_EQ(base::FormatDatabaseTime(base::ZeroTime), "0000-00-00 00:00:00");
  // Here the fraction keeps all six digits, unlike the trimmed RFC 3339 form.
  EXPECT_EQ(base::FormatDatabaseTime(at(2024, 1, 15, 12, 0, 0, 250000)), "2024-01-15 13:00:00.250000");
  EXPECT_EQ(base::FormatDatabaseTime(at(2024, 7, 1, 12, 0, 0)), "2024-07-01 14:00:00.000000");
}

TEST(ParseDatabaseTime, ReadsLocalTimeAsTheServerReturnsIt) {
  ZoneOverride zone(timetest::Berlin);
  EXPECT_EQ(base::ParseDatabaseTime("2024-01-15 13:00:00.250"), at(2024, 1, 15, 12, 0, 0, 250000));
  EXPECT_EQ(base::ParseDatabaseTime("2024-07-01 14:00:00"), at(2024, 7, 1, 12, 0, 0));
  // A date alone means local midnight, which in Berlin's summer is 22:00 UTC on the day before.
  EXPECT_EQ(base::ParseDatabaseTime("2024-07-01"), at(2024, 6, 30, 22, 0, 0));
  for (base::Time t : {at(2024, 1, 15, 12, 0, 0, 250000), at(2024, 7, 1, 12, 0, 0, 999000)})
    EXPECT_EQ(base::ParseDatabaseTime(base::FormatDatabaseTime(t)), t);
}

TEST(ParseDatabaseTime, TakesTheOffsetInForceOnEitherSideOfAChange) {
  ZoneOverride zone(timetest::Berlin);
  struct Case {
    const char* text;
    base::Time expected;
  };
  // On 31 March Berlin's clocks jump from 02:00 to 03:00, so the first two texts are one second
  // apart in UTC. On 27 October the hour from 02:00 runs twice and has no single answer; the cases
  // stay just outside it, at +02:00 before and +01:00 after.
  for (const Case& c :
       {Case{"2024-03-31 01:59:59", at(2024, 3, 31, 0, 59, 59)}, Case{"2024-03-31 03:00:00", at(2024, 3, 31, 1, 0, 0)},
        Case{"2024-10-27 01:59:59", at(2024, 10, 26, 23, 59, 59)},
        Case{"2024-10-27 03:00:00", at(2024, 10, 27, 2, 0, 0)}})
    EXPECT_EQ(base::ParseDatabaseTime(c.text), c.expected) << c.text;
}

TEST(ParseDatabaseTime, GivesTheZeroTimeForTheZeroDateAndMalformedText) {
  // The zero date and unreadable text give the same value, so a caller cannot tell them apart by
  // the result.
  for (const char* text : {"0000-00-00 00:00:00", "0000-00-00 00:00:00.000", "", "garbage", "2024-02-30 10:00:00",
                           "2024-01-15 25:00:00", "2024-01-15 1x:00:00"})
    EXPECT_EQ(base::ParseDatabaseTime(text), base::ZeroTime) << text;
}

}  // namespace
