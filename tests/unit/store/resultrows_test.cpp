/*
 * Checks the text that store::FormatDateTime builds from a MYSQL_TIME and a number of fraction
 * digits. The helper fills in the time values for a table of cases, and one loop formats each case
 * and compares the result with the expected text.
 */
#include "store/resultrows.hpp"

#include <gtest/gtest.h>

namespace {

MYSQL_TIME dateTime(unsigned year, unsigned month, unsigned day, unsigned hour, unsigned minute, unsigned second,
                    unsigned long micros) {
  MYSQL_TIME time{};
  time.year = year;
  time.month = month;
  time.day = day;
  time.hour = hour;
  time.minute = minute;
  time.second = second;
  // Counted in microseconds, so 250000 is a quarter of a second and reads as ".250" with three
  // decimals.
  time.second_part = micros;
  time.time_type = MYSQL_TIMESTAMP_DATETIME;
  return time;
}

TEST(ResultRows, DateTimesReadAsTheClientLibraryWritesThem) {
  struct Case {
    MYSQL_TIME time;
    unsigned decimals;
    std::string_view text;
  };
  const Case cases[] = {
      {dateTime(0, 0, 0, 0, 0, 0, 0), 3, "0000-00-00 00:00:00.000"},  // the zero date
      {dateTime(2024, 1, 5, 9, 8, 7, 250000), 3, "2024-01-05 09:08:07.250"},
      {dateTime(2024, 1, 5, 9, 8, 7, 1), 3, "2024-01-05 09:08:07.000"},  // beyond the column's digits
      {dateTime(2024, 1, 5, 9, 8, 7, 1), 6, "2024-01-05 09:08:07.000001"},
      {dateTime(9999, 12, 31, 23, 59, 59, 999999), 6, "9999-12-31 23:59:59.999999"},
      {dateTime(2024, 1, 5, 9, 8, 7, 250000), 0, "2024-01-05 09:08:07"},
      {dateTime(2024, 1, 5, 9, 8, 7, 250000), AUTO_SEC_PART_DIGITS, "2024-01-05 09:08:07"},
  };
  for (const Case& c : cases) {
    // The longest expected text, with six decimals, has 26 characters and fits.
    char text[32];
    EXPECT_EQ(store::FormatDateTime(c.time, c.decimals, text), c.text) << c.text;
  }
}

}  // namespace
