#include "logs/console.hpp"

#include <spdlog/sinks/ansicolor_sink.h>
#include <spdlog/sinks/stdout_sinks.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "logs/consoleformat.hpp"

namespace logs {

namespace {
constexpr std::string_view kConsoleLoggerName = "console";
}

void InitLogger(bool debug, bool colorized) {
  spdlog::sink_ptr sink;
  if (colorized) {
    // The operator asked for colours, so they are written even when standard error is not a terminal.
    auto colored = std::make_shared<spdlog::sinks::ansicolor_stderr_sink_mt>(spdlog::color_mode::always);
    colored->set_formatter(std::make_unique<ColoredLineFormatter>());
    sink = colored;
  } else {
    sink = std::make_shared<spdlog::sinks::stderr_sink_mt>();
    sink->set_formatter(std::make_unique<JsonLineFormatter>());
  }
  auto console = std::make_shared<spdlog::logger>(std::string(kConsoleLoggerName), sink);
  console->set_level(debug ? spdlog::level::debug : spdlog::level::info);
  spdlog::set_default_logger(console);
}

void Fatal(const std::string& message) {
  // Before InitLogger the default logger writes to standard output; start-up failures belong
  // on standard error whichever form the console log has.
  if (spdlog::default_logger()->name() == kConsoleLoggerName) {
    spdlog::error("{}", message);
    spdlog::default_logger()->flush();
  } else {
    std::fprintf(stderr, "%s\n", message.c_str());
  }
  std::exit(1);
}

}  // namespace logs
