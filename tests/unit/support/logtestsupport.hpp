#pragma once

// Shared pieces of the logger tests: a private folder tree with settings pointing into it, and a
// capture of the console log.
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "settings/settings.hpp"

namespace logtest {

// Routes the console log into a string for the life of the object.
class ConsoleCapture {
 public:
  ConsoleCapture() : previous_(spdlog::default_logger()) {
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(stream_);
    sink->set_pattern("%l %v");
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

// A fresh folder with "system/" and "grouptasks/" log folders and the catalogue paths set;
// Cfg is restored afterwards.
class LogFolders {
 public:
  LogFolders() : saved_(settings::Cfg) {
    std::string pattern = (std::filesystem::temp_directory_path() / "stepdeck-logger-XXXXXX").string();
    root_ = ::mkdtemp(pattern.data());
    std::filesystem::create_directories(root_ / "system");
    std::filesystem::create_directories(root_ / "grouptasks");
    settings::Cfg.FolderPaths.LogsSystem = (root_ / "system").string() + "/";
    settings::Cfg.FolderPaths.LogsGroupTasks = (root_ / "grouptasks").string() + "/";
    settings::Cfg.LogLanguageSystem = (root_ / "system.json").string();
    settings::Cfg.LogLanguageGroupTasks = (root_ / "grouptasks.json").string();
  }
  ~LogFolders() {
    settings::Cfg = saved_;
    std::filesystem::remove_all(root_);
  }
  const std::filesystem::path& root() const { return root_; }

  static void write(const std::filesystem::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
  }
  static std::string read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

 private:
  settings::Settings saved_;
  std::filesystem::path root_;
};

}  // namespace logtest
