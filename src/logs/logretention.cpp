/*
 * Deletes the dated .json files of a folder that are older than a given day. A folder that cannot
 * be listed ends the run, while a file that cannot be removed is logged and the next one is tried.
 */
#include "logs/logretention.hpp"

#include <spdlog/spdlog.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "logs/logdates.hpp"
#include "logs/logfields.hpp"
#include "platform/files/files.hpp"

namespace logs {

void RemoveLogDaysBefore(const std::string& folder, std::chrono::year_month_day firstKept) {
  std::vector<std::string> names;
  if (files::Status listed = files::ListFolder(folder, names); !listed.ok()) {
    spdlog::error("Failed to list the log folder for removing old days: {}", listed.error);
    return;
  }
  constexpr std::string_view kSuffix = ".json";
  for (const std::string& name : names) {
    if (!name.ends_with(kSuffix)) continue;
    std::string error;
    std::optional<std::chrono::year_month_day> day = parseLogDate(name.substr(0, name.size() - kSuffix.size()), error);
    // The limit itself is kept: with firstKept 5-3-2024, "4-3-2024.json" goes and "5-3-2024.json"
    // stays.
    if (!day || std::chrono::sys_days(*day) >= std::chrono::sys_days(firstKept)) continue;
    // Joined without a separator, so folder must already end in one.
    std::string path = folder + name;
    FieldScope pathField{{"path", path}};
    if (std::remove(path.c_str()) != 0) {
      spdlog::error("Failed to remove old log file {}: {}", path, std::strerror(errno));
      continue;
    }
    spdlog::info("Removed log file {} (older than the kept days)", path);
  }
}

}  // namespace logs
