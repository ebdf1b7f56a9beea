#include "platform/http/duration.hpp"

#include <cstdint>

namespace http {

namespace {

// Appends `value` / 10^digits with the fraction trimmed of trailing zeros and no "." for a
// whole number.
void appendFixedPoint(std::string& out, uint64_t value, int digits) {
  uint64_t scale = 1;
  for (int i = 0; i < digits; ++i) scale *= 10;
  out += std::to_string(value / scale);
  std::string fraction = std::to_string(value % scale);
  fraction.insert(0, static_cast<size_t>(digits) - fraction.size(), '0');
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  if (!fraction.empty()) out += "." + fraction;
}

}  // namespace

std::string FormatDuration(std::chrono::nanoseconds duration) {
  int64_t count = duration.count();
  std::string out = count < 0 ? "-" : "";
  // Through unsigned so that the most negative count keeps its magnitude.
  uint64_t ns = count < 0 ? 0 - static_cast<uint64_t>(count) : static_cast<uint64_t>(count);
  constexpr uint64_t microsecond = 1000, millisecond = 1000 * microsecond, second = 1000 * millisecond;
  if (ns == 0) return "0s";
  if (ns < microsecond) return out + std::to_string(ns) + "ns";
  if (ns < millisecond) {
    appendFixedPoint(out, ns, 3);
    return out + "µs";
  }
  if (ns < second) {
    appendFixedPoint(out, ns, 6);
    return out + "ms";
  }
  uint64_t totalSeconds = ns / second;
  uint64_t minutes = totalSeconds / 60, hours = minutes / 60;
  if (hours > 0) out += std::to_string(hours) + "h";
  if (minutes > 0) out += std::to_string(minutes % 60) + "m";
  appendFixedPoint(out, (totalSeconds % 60) * second + ns % second, 9);
  return out + "s";
}

}  // namespace http
