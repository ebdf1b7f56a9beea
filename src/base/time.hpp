#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace base {

// A point in time as records carry it. Microseconds match what the database keeps
// (datetime(3) rounds further) and reach back to year 1, so the "never set" value
// 0001-01-01T00:00:00Z is an ordinary value rather than a special case.
using Time = std::chrono::sys_time<std::chrono::microseconds>;

// The time that was never set.
inline constexpr Time ZeroTime{std::chrono::sys_days{std::chrono::year{1} / 1 / 1}};

inline bool IsZero(Time t) { return t == ZeroTime; }

Time Now();

// RFC 3339 in the server's local zone with fractional seconds (trailing zeros dropped),
// "Z" for UTC; the zero time is written as 0001-01-01T00:00:00Z.
std::string FormatRfc3339(Time t);

// Parses what FormatRfc3339 writes (any zone offset, 0 to 9 fraction digits).
std::optional<Time> ParseRfc3339(std::string_view text);

// "YYYY-MM-DD HH:MM:SS.ffffff" in local time, as the database stores date-times;
// the zero time is "0000-00-00 00:00:00".
std::string FormatDatabaseTime(Time t);

// Reads a database date-time (local time); the zero date and malformed text give the zero time.
Time ParseDatabaseTime(std::string_view text);

}  // namespace base
