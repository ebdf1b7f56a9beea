/*
 * Writes and reads the fixed-width HTTP date in GMT. Both directions use the same month table,
 * whose index is the value of tm_mon. Parsing checks the length and separators, converts the
 * fields, checks their ranges and only then computes the time.
 */
#include "platform/http/httpdate.hpp"

#include <fmt/format.h>

#include <array>
#include <charconv>

namespace http {

namespace {

// Fixed English names: the C library's would follow the locale.
constexpr std::array<std::string_view, 7> dayNames{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<std::string_view, 12> monthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Fails unless all `count` characters are consumed. The caller must already know that the text
// reaches `at + count`.
std::optional<int> digits(std::string_view text, size_t at, size_t count) {
  int value = 0;
  const char* begin = text.data() + at;
  auto [end, error] = std::from_chars(begin, begin + count, value);
  if (error != std::errc() || end != begin + count) return std::nullopt;
  return value;
}

}  // namespace

std::string FormatHttpDate(std::time_t time) {
  std::tm parts{};
  ::gmtime_r(&time, &parts);
  return fmt::format("{}, {:02} {} {:04} {:02}:{:02}:{:02} GMT", dayNames[parts.tm_wday], parts.tm_mday,
                     monthNames[parts.tm_mon], parts.tm_year + 1900, parts.tm_hour, parts.tm_min, parts.tm_sec);
}

std::optional<std::time_t> ParseHttpDate(std::string_view text) {
  // "Sun, 06 Nov 1994 08:49:37 GMT"
  constexpr std::string_view shape = "ddd, 00 mmm 0000 00:00:00 GMT";
  // The length is compared first because the fixed offsets that follow rely on it.
  if (text.size() != shape.size() || text.substr(3, 2) != ", " || text[7] != ' ' || text[11] != ' ' ||
      text[16] != ' ' || text[19] != ':' || text[22] != ':' || text.substr(25) != " GMT") {
    return std::nullopt;
  }
  std::optional<int> day = digits(text, 5, 2), year = digits(text, 12, 4), hour = digits(text, 17, 2),
                     minute = digits(text, 20, 2), second = digits(text, 23, 2);
  int month = 0;
  while (month < 12 && monthNames[month] != text.substr(8, 3)) ++month;
  // Second 60 is let through for leap seconds; timegm carries 23:59:60 over to 00:00:00 of the
  // next day.
  if (!day || !year || !hour || !minute || !second || month == 12 || *day < 1 || *day > 31 || *hour > 23 ||
      *minute > 59 || *second > 60) {
    return std::nullopt;
  }
  std::tm parts{};
  parts.tm_year = *year - 1900;
  parts.tm_mon = month;
  parts.tm_mday = *day;
  parts.tm_hour = *hour;
  parts.tm_min = *minute;
  parts.tm_sec = *second;
  // timegm reads the fields as UTC, where mktime would apply the local time zone.
  return ::timegm(&parts);
}

}  // namespace http
