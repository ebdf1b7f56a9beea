#include "base/time.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <ctime>

namespace base {
namespace {

using std::chrono::microseconds;
using std::chrono::seconds;

struct LocalParts {
  std::tm tm{};
  long offsetSeconds = 0;
  long micros = 0;
};

LocalParts toLocal(Time t) {
  LocalParts parts;
  auto secs = std::chrono::floor<seconds>(t);
  parts.micros = static_cast<long>((t - secs).count());
  std::time_t tt = static_cast<std::time_t>(secs.time_since_epoch().count());
  localtime_r(&tt, &parts.tm);
  parts.offsetSeconds = parts.tm.tm_gmtoff;
  return parts;
}

// A non-negative number in at least `width` digits, zero-padded on the left. Written by hand, as
// printf would be most of the cost of a state with many time stamps.
void appendPadded(std::string& out, long value, int width) {
  char digits[24];
  char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(static_cast<size_t>(std::max(0, width - static_cast<int>(end - digits))), '0');
  out.append(digits, end);
}

// Exactly len decimal digits (no sign, which from_chars would take).
bool readInt(std::string_view text, size_t pos, size_t len, int& out) {
  if (pos + len > text.size()) return false;
  auto first = text.data() + pos;
  if (*first < '0' || *first > '9') return false;
  auto [ptr, ec] = std::from_chars(first, first + len, out);
  return ec == std::errc() && ptr == first + len;
}

// A real calendar date and clock time; chrono would silently roll "02-30" into March.
bool isValidCivil(int y, int mo, int d, int h, int mi, int s) {
  if (mo < 1 || mo > 12 || d < 1 || d > 31) return false;
  std::chrono::year_month_day date{std::chrono::year{y}, std::chrono::month{static_cast<unsigned>(mo)},
                                   std::chrono::day{static_cast<unsigned>(d)}};
  return date.ok() && h >= 0 && h <= 23 && mi >= 0 && mi <= 59 && s >= 0 && s <= 59;
}

// Days since 1970-01-01 of a civil date, valid for every year this system meets.
Time civilToTime(int y, int mo, int d, int h, int mi, int s, long micros) {
  auto days = std::chrono::sys_days{std::chrono::year{y} / mo / d};
  return Time{days.time_since_epoch() + std::chrono::hours{h} + std::chrono::minutes{mi} + seconds{s} +
              microseconds{micros}};
}

// Local civil time to a point in time. The zone rules come from localtime_r, which (unlike mktime)
// does not look for a changed zone file on every call: that stat is most of the cost of reading
// many rows. The offset in force at the guess is tried first, then the one in force at its result,
// which differs only near a change of offset.
Time localCivilToTime(int y, int mo, int d, int h, int mi, int s, long micros) {
  Time asUtc = civilToTime(y, mo, d, h, mi, s, micros);
  auto offsetAt = [](Time t) { return seconds{toLocal(t).offsetSeconds}; };
  Time first = asUtc - offsetAt(asUtc);
  auto offset = offsetAt(first);
  return asUtc - offset;
}

}  // namespace

Time Now() { return std::chrono::time_point_cast<microseconds>(std::chrono::system_clock::now()); }

std::string FormatRfc3339(Time t) {
  if (IsZero(t)) return "0001-01-01T00:00:00Z";
  LocalParts p = toLocal(t);
  std::string out;
  out.reserve(32);
  appendPadded(out, p.tm.tm_year + 1900, 4);
  out += '-';
  appendPadded(out, p.tm.tm_mon + 1, 2);
  out += '-';
  appendPadded(out, p.tm.tm_mday, 2);
  out += 'T';
  appendPadded(out, p.tm.tm_hour, 2);
  out += ':';
  appendPadded(out, p.tm.tm_min, 2);
  out += ':';
  appendPadded(out, p.tm.tm_sec, 2);
  if (p.micros != 0) {
    out += '.';
    appendPadded(out, p.micros, 6);
    while (out.back() == '0') out.pop_back();
  }
  if (p.offsetSeconds == 0) {
    out += 'Z';
    return out;
  }
  long off = p.offsetSeconds;
  out += off < 0 ? '-' : '+';
  if (off < 0) off = -off;
  appendPadded(out, off / 3600, 2);
  out += ':';
  appendPadded(out, (off % 3600) / 60, 2);
  return out;
}

std::optional<Time> ParseRfc3339(std::string_view text) {
  int y, mo, d, h, mi, s;
  if (text.size() < 20 || text[4] != '-' || text[7] != '-' || (text[10] != 'T' && text[10] != 't') || text[13] != ':' ||
      text[16] != ':')
    return std::nullopt;
  if (!readInt(text, 0, 4, y) || !readInt(text, 5, 2, mo) || !readInt(text, 8, 2, d) || !readInt(text, 11, 2, h) ||
      !readInt(text, 14, 2, mi) || !readInt(text, 17, 2, s) || !isValidCivil(y, mo, d, h, mi, s))
    return std::nullopt;
  size_t pos = 19;
  long micros = 0;
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    size_t digits = 0;
    long scale = 100000;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
      if (digits < 6) {
        micros += (text[pos] - '0') * scale;
        scale /= 10;
      }
      ++digits;
      ++pos;
    }
    if (digits == 0) return std::nullopt;
  }
  if (pos >= text.size()) return std::nullopt;
  long offset = 0;
  if (text[pos] == 'Z' || text[pos] == 'z') {
    ++pos;
  } else if (text[pos] == '+' || text[pos] == '-') {
    int oh, om;
    if (text.size() != pos + 6 || text[pos + 3] != ':' || !readInt(text, pos + 1, 2, oh) ||
        !readInt(text, pos + 4, 2, om) || oh > 23 || om > 59)
      return std::nullopt;
    offset = (oh * 3600L + om * 60L) * (text[pos] == '-' ? -1 : 1);
    pos += 6;
  } else {
    return std::nullopt;
  }
  if (pos != text.size()) return std::nullopt;
  return civilToTime(y, mo, d, h, mi, s, micros) - seconds{offset};
}

std::string FormatDatabaseTime(Time t) {
  if (IsZero(t)) return "0000-00-00 00:00:00";
  LocalParts p = toLocal(t);
  char buf[64];
  int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%06ld", p.tm.tm_year + 1900, p.tm.tm_mon + 1,
                        p.tm.tm_mday, p.tm.tm_hour, p.tm.tm_min, p.tm.tm_sec, p.micros);
  return std::string(buf, static_cast<size_t>(n));
}

Time ParseDatabaseTime(std::string_view text) {
  int y, mo, d, h = 0, mi = 0, s = 0;
  if (text.size() < 10 || !readInt(text, 0, 4, y) || !readInt(text, 5, 2, mo) || !readInt(text, 8, 2, d))
    return ZeroTime;
  bool hasClock = text.size() >= 19;
  if (hasClock && (!readInt(text, 11, 2, h) || !readInt(text, 14, 2, mi) || !readInt(text, 17, 2, s))) return ZeroTime;
  // The zero date (and any other impossible date) reads as the time never set.
  if (!isValidCivil(y, mo, d, h, mi, s)) return ZeroTime;
  long micros = 0;
  if (hasClock && text.size() > 20 && text[19] == '.') {
    long scale = 100000;
    for (size_t i = 20; i < text.size() && i < 26 && text[i] >= '0' && text[i] <= '9'; ++i) {
      micros += (text[i] - '0') * scale;
      scale /= 10;
    }
  }
  return localCivilToTime(y, mo, d, h, mi, s, micros);
}

}  // namespace base
