#pragma once

// Runs a test in a chosen local time zone (a POSIX TZ text, so no zone database is needed) and
// restores the previous one afterwards.
#include <time.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace timetest {

class ZoneOverride {
 public:
  explicit ZoneOverride(const char* zone) {
    if (const char* current = std::getenv("TZ")) saved_ = current;
    set(zone);
  }
  ~ZoneOverride() { set(saved_ ? saved_->c_str() : nullptr); }
  ZoneOverride(const ZoneOverride&) = delete;
  ZoneOverride& operator=(const ZoneOverride&) = delete;

  void set(const char* zone) {
    if (zone)
      ::setenv("TZ", zone, 1);
    else
      ::unsetenv("TZ");
    ::tzset();  // localtime_r does not look at TZ again by itself
  }

 private:
  std::optional<std::string> saved_;
};

inline constexpr const char* Utc = "UTC0";
// Central European time with its summer time rule.
inline constexpr const char* Berlin = "CET-1CEST,M3.5.0,M10.5.0/3";
// Three and a half hours behind UTC, all year.
inline constexpr const char* MinusHalfHours = "NST3:30";

}  // namespace timetest
