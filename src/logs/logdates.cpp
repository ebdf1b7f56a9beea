/*
 * Converts between calendar days and the day-month-year text of log file names, and finds the
 * local day of a time. Parsing moves one position through the text, and each part is read only if
 * the one before it succeeded.
 */
#include "logs/logdates.hpp"

#include <fmt/format.h>

#include <ctime>

namespace logs {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads minDigits to maxDigits decimal digits at pos and moves pos past them.
std::optional<int> readNumber(std::string_view text, size_t& pos, size_t minDigits, size_t maxDigits) {
  int value = 0;
  size_t digits = 0;
  // Stops at maxDigits even if more digits follow: "123-1-2024" gives day 12, and the dash check
  // then fails on the 3.
  while (digits < maxDigits && pos < text.size() && isDigit(text[pos])) {
    value = value * 10 + (text[pos++] - '0');
    ++digits;
  }
  if (digits < minDigits) return std::nullopt;
  return value;
}

bool readDash(std::string_view text, size_t& pos) {
  if (pos >= text.size() || text[pos] != '-') return false;
  ++pos;
  return true;
}

}  // namespace

std::string formatLogDate(std::chrono::year_month_day date) {
  return fmt::format("{}-{}-{:04}", static_cast<unsigned>(date.day()), static_cast<unsigned>(date.month()),
                     static_cast<int>(date.year()));
}

std::optional<std::chrono::year_month_day> parseLogDate(std::string_view text, std::string& error) {
  size_t pos = 0;
  auto day = readNumber(text, pos, 1, 2);
  bool dash1 = day && readDash(text, pos);
  auto month = dash1 ? readNumber(text, pos, 1, 2) : std::nullopt;
  bool dash2 = month && readDash(text, pos);
  auto year = dash2 ? readNumber(text, pos, 4, 4) : std::nullopt;
  // Text left over after the year is refused too: "5-3-20245" reads 2024 and leaves a 5.
  if (!year || pos != text.size()) {
    error = fmt::format("\"{}\" is not day-month-year (1-2 digits, 1-2 digits, 4 digits)", text);
    return std::nullopt;
  }
  std::chrono::year_month_day date{std::chrono::year{*year}, std::chrono::month{static_cast<unsigned>(*month)},
                                   std::chrono::day{static_cast<unsigned>(*day)}};
  // The digits can fit the pattern and still name no day, as "31-2-2024" does.
  if (!date.ok()) {
    error = fmt::format("\"{}\" is not a day of the calendar", text);
    return std::nullopt;
  }
  return date;
}

std::chrono::year_month_day LocalDate(base::Time time) {
  std::time_t seconds = std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(time));
  std::tm local{};
  localtime_r(&seconds, &local);
  // tm_year counts from 1900 and tm_mon from 0, so 124 and 2 mean March 2024.
  return std::chrono::year{local.tm_year + 1900} / (local.tm_mon + 1) / local.tm_mday;
}

}  // namespace logs
