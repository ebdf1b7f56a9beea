#pragma once

// The console log is spdlog's default logger: every module reports through spdlog::debug,
// spdlog::info, spdlog::warn and spdlog::error. InitLogger gives it its level and form.
#include <spdlog/spdlog.h>

#include <string>

namespace logs {

// Level debug or info; the coloured "15:04:05 INF message" form on standard error when
// colorized, else one JSON object per line.
void InitLogger(bool debug, bool colorized);

// Ends start-up: the message on the console log at error level, then exit status 1.
[[noreturn]] void Fatal(const std::string& message);

}  // namespace logs
