/*
 * Pins down the format check for log dates: digits and hyphens in the form day-month-year, with
 * nothing before or after.
 */
#include <gtest/gtest.h>

#include "routes/logreader/logreader.hpp"

namespace {

TEST(IsLogDateParameter, AcceptsOneOrTwoDigitDayAndMonthAndAFourDigitYear) {
  // The check covers the form and not the calendar, so 99-99-9999 passes.
  for (const char* date : {"5-3-2024", "05-03-2024", "31-12-1999", "1-1-0000", "99-99-9999"}) {
    EXPECT_TRUE(routes::logreader::IsLogDateParameter(date)) << date;
  }
}

TEST(IsLogDateParameter, RefusesEverythingElseIncludingWaysOutOfTheLogFolder) {
  // Separators, signs, blanks and non-ASCII bytes each lead to a refusal, as does a valid date
  // followed by a path or an extension.
  for (const char* date :
       {"",         "5-3",        "5-3-24",      "5-3-20245",     "123-3-2024", "5-123-2024",     "-3-2024",
        "5--2024",  "5-3-",       "a-3-2024",    "5-3-2024-",     "5-3-2024 ",  " 5-3-2024",      "5/3/2024",
        "5.3.2024", "../-1-2024", "5-3-2024/..", "5-3-2024.json", "+5-3-2024",  "\xD9\xA5-3-2024"}) {
    EXPECT_FALSE(routes::logreader::IsLogDateParameter(date)) << date;
  }
}

}  // namespace
