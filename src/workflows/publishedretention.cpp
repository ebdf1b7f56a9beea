/*
 * Deletes old published files depth first: each folder reports to the one above whether anything
 * in it was removed, and that answer decides if the folder itself may go. A failure on one entry
 * is passed over, so the others still get their turn.
 */
#include "workflows/publishedretention.hpp"

#include <spdlog/spdlog.h>

#include <chrono>
#include <filesystem>
#include <system_error>

#include "logs/logfields.hpp"

namespace workflows {

namespace {

namespace fs = std::filesystem;

bool olderThan(const fs::path& path, base::Time firstKept) {
  std::error_code error;
  fs::file_time_type modified = fs::last_write_time(path, error);
  // A file whose time cannot be read counts as not old and stays, as does one modified exactly at
  // firstKept.
  return !error && std::chrono::file_clock::to_sys(modified) < firstKept;
}

// Removes the old files in folder and in its folders; true when it removed anything in it.
bool removeOldFiles(const fs::path& folder, base::Time firstKept) {
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  if (error) {
    logs::Error({{"path", folder.string()}}, "Failed to list published files in {}: {}", folder.string(),
                error.message());
    return false;
  }
  bool removedAny = false;
  for (const fs::directory_entry& entry : entries) {
    fs::file_status status = entry.symlink_status(error);
    if (error) continue;
    const fs::path& path = entry.path();
    logs::FieldScope pathField{{"path", path.string()}};
    if (fs::is_directory(status)) {
      // Nothing removed inside means the folder stays, even when it is empty.
      if (!removeOldFiles(path, firstKept)) continue;
      removedAny = true;
      // fs::remove refuses a folder that is not empty, so a file arriving after the is_empty check
      // is not lost.
      if (fs::is_empty(path, error) && !error && fs::remove(path, error))
        spdlog::info("Removed emptied folder of published files {}", path.string());
    } else if (fs::is_regular_file(status) && olderThan(path, firstKept)) {
      if (!fs::remove(path, error)) {
        spdlog::error("Failed to remove old published file {}: {}", path.string(), error.message());
        continue;
      }
      removedAny = true;
      spdlog::info("Removed published file {} (older than the kept days)", path.string());
    }
  }
  return removedAny;
}

}  // namespace

void RemovePublishedFilesBefore(const std::string& folder, base::Time firstKept) {
  std::error_code error;
  if (fs::is_directory(folder, error)) removeOldFiles(folder, firstKept);
}

}  // namespace workflows
