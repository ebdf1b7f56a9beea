#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace http {

// "<pid> <requestid> <status> - <latency> <method> <path>" and a zero-width space, ending in a
// line feed. Nothing sets a request id, so that field is always empty.
std::string RequestLogLine(long pid, unsigned status, std::chrono::nanoseconds latency, std::string_view method,
                           std::string_view path);

// Writes the line of one request to standard output in a single write, so that lines of
// concurrent requests never interleave.
void WriteRequestLog(unsigned status, std::chrono::nanoseconds latency, std::string_view method, std::string_view path);

}  // namespace http
