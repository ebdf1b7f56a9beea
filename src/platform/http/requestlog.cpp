/*
 * Formats one line per request and writes it to standard output with a direct system call,
 * bypassing stdio buffering.
 */
#include "platform/http/requestlog.hpp"

#include "platform/http/duration.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>

namespace http {

std::string RequestLogLine(long pid, unsigned status, std::chrono::nanoseconds latency, std::string_view method,
                           std::string_view path) {
  // The two spaces after the pid enclose the empty request id field.
  return fmt::format("{}  {} - {} {} {}\u200b\n", pid, status, FormatDuration(latency), method, path);
}

void WriteRequestLog(unsigned status, std::chrono::nanoseconds latency, std::string_view method,
                     std::string_view path) {
  std::string line = RequestLogLine(::getpid(), status, latency, method, path);
  std::string_view rest = line;
  while (!rest.empty()) {
    ssize_t written = ::write(STDOUT_FILENO, rest.data(), rest.size());
    // The signal came before any byte was written, so the same rest is tried again.
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // standard output is gone; the request itself is unaffected
    // A write may take part of the line: if 50 of 120 bytes went out, the next round sends the
    // remaining 70.
    rest.remove_prefix(static_cast<size_t>(written));
  }
}

}  // namespace http
