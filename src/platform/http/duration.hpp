#pragma once

#include <chrono>
#include <string>

namespace http {

// A duration as "512ns", "1.234µs", "12.345678ms", "1.5s", "2m3.04s" or "1h0m0s": the largest
// fitting unit below a second with its fraction trimmed of trailing zeros, and from one second on
// hours, minutes and seconds. Negative durations get a leading "-".
std::string FormatDuration(std::chrono::nanoseconds duration);

}  // namespace http
