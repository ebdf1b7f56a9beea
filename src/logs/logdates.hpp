#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "base/time.hpp"

namespace logs {

// The day of a time in the server's local zone: the day whose file an entry goes to.
std::chrono::year_month_day LocalDate(base::Time time);

// The file name stem of a day: day-month-year in decimal without leading zeros, "5-3-2024".
std::string formatLogDate(std::chrono::year_month_day date);

// Reads day-month-year: day and month of one or two digits, the year of exactly four, and a
// date that exists. On failure gives nothing and sets error to the reason.
std::optional<std::chrono::year_month_day> parseLogDate(std::string_view text, std::string& error);

}  // namespace logs
