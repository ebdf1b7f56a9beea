/*
 * Installs the default spdlog logger of the process and offers an exit that logs first. The
 * configuration must be filled before InitLogger runs, since colour and level are read from it
 * once.
 */
#include "modules/logger/console.hpp"

#include <spdlog/sinks/ansicolor_sink.h>
#include <spdlog/sinks/stdout_sinks.h>

#include <cstdlib>

#include "modules/config/config.hpp"
#include "modules/logger/consoleformat.hpp"

namespace logger {

void InitLogger() {
  spdlog::sink_ptr sink;
  if (config::Cfg.ColorizedOutput) {
    // The operator asked for colours, so they are written even when standard error is not a terminal.
    auto colored = std::make_shared<spdlog::sinks::ansicolor_stderr_sink_mt>(spdlog::color_mode::always);
    colored->set_formatter(std::make_unique<ColoredLineFormatter>());
    sink = colored;
  } else {
    sink = std::make_shared<spdlog::sinks::stderr_sink_mt>();
    sink->set_formatter(std::make_unique<JsonLineFormatter>());
  }
  auto console = std::make_shared<spdlog::logger>("console", sink);
  console->set_level(config::Cfg.Debug ? spdlog::level::debug : spdlog::level::info);
  spdlog::set_default_logger(console);
}

void Fatal(const std::string& message) {
  spdlog::error(message);
  // std::exit ends the process next, so the message is pushed out to standard error before that.
  spdlog::default_logger()->flush();
  std::exit(1);
}

}  // namespace logger
