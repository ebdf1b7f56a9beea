#pragma once

// Shared pieces of the logger tests: a private folder tree for the logs and their catalogues, and
// a capture of the console log.
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "logs/consoleformat.hpp"

namespace logtest {

// Routes the console log into a string for the life of the object: "level message" lines, or
// the JSON lines of the server's JSON console form.
class ConsoleCapture {
 public:
  enum class Form { LevelAndMessage, Json };
  explicit ConsoleCapture(Form form = Form::LevelAndMessage) : previous_(spdlog::default_logger()) {
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(stream_);
    if (form == Form::Json) {
      sink->set_formatter(std::make_unique<logs::JsonLineFormatter>());
    } else {
      sink->set_pattern("%l %v");
    }
    auto logger = std::make_shared<spdlog::logger>("capture", sink);
    logger->set_level(spdlog::level::debug);
    spdlog::set_default_logger(logger);
  }
  ~ConsoleCapture() { spdlog::set_default_logger(previous_); }
  std::string text() const { return stream_.str(); }

 private:
  std::ostringstream stream_;
  std::shared_ptr<spdlog::logger> previous_;
};

// A fresh folder with "system/" and "grouptasks/" log folders (each named with its trailing "/",
// as the settings give them) and the paths of the two catalogue files, removed afterwards.
class LogFolders {
 public:
  LogFolders() {
    std::string pattern = (std::filesystem::temp_directory_path() / "stepdeck-logger-XXXXXX").string();
    root_ = ::mkdtemp(pattern.data());
    std::filesystem::create_directories(root_ / "system");
    std::filesystem::create_directories(root_ / "grouptasks");
  }
  ~LogFolders() { std::filesystem::remove_all(root_); }
  LogFolders(const LogFolders&) = delete;
  LogFolders& operator=(const LogFolders&) = delete;

  const std::filesystem::path& root() const { return root_; }
  std::string systemFolder() const { return (root_ / "system").string() + "/"; }
  std::string groupTasksFolder() const { return (root_ / "grouptasks").string() + "/"; }
  std::string systemCatalogue() const { return (root_ / "system.json").string(); }
  std::string groupTasksCatalogue() const { return (root_ / "grouptasks.json").string(); }

  static void write(const std::filesystem::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
  }
  static std::string read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

 private:
  std::filesystem::path root_;
};

}  // namespace logtest
