#pragma once

// The two forms of a console line. spdlog calls a formatter under its sink's lock, so they
// need no locking of their own, and on the thread that logs, whose fields the JSON form reads.
#include <spdlog/formatter.h>

#include <memory>

namespace logs {

// "15:04:05 INF message": local time, three-letter level (marked as the sink's colour range),
// the message; fields are left out.
class ColoredLineFormatter final : public spdlog::formatter {
 public:
  void format(const spdlog::details::log_msg& msg, spdlog::memory_buf_t& dest) override;
  std::unique_ptr<spdlog::formatter> clone() const override;
};

// {"level":"info","time":<Unix seconds>,"message":"..."}, one object per line, followed by the
// fields of the logging thread's open scopes (logs/logfields.hpp).
class JsonLineFormatter final : public spdlog::formatter {
 public:
  void format(const spdlog::details::log_msg& msg, spdlog::memory_buf_t& dest) override;
  std::unique_ptr<spdlog::formatter> clone() const override;
};

}  // namespace logs
