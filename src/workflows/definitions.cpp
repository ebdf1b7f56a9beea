/*
 * Reads group definitions from disk, one folder per group, and passes them to a callback. List
 * supplies the folder entries and Read walks them, so a caller can collect the groups first or, as
 * LoadInto does, put them straight into the cache.
 */
#include "workflows/definitions.hpp"

#include <boost/json.hpp>

#include "logs/console.hpp"
#include "platform/files/files.hpp"

namespace workflows {

records::Group ParseGroupDefinition(std::string_view text) {
  boost::system::error_code ec;
  boost::json::value value = boost::json::parse(text, ec);
  // Read does not take this as a failure: the empty group still gets its folder's name as id and
  // is handed on.
  if (ec) return {};
  return boost::json::value_to<records::Group>(value);
}

bool GroupsFolder::List(std::vector<std::string>& entries) const {
  if (auto status = files::ListFolder(folders_.GroupTasksGroups, entries); !status.ok()) {
    spdlog::error("Failed to read groups directory files, error: {}", status.error);
    return false;
  }
  return true;
}

bool GroupsFolder::Read(const std::vector<std::string>& entries, bool logEachFolder,
                        const std::function<void(records::Group)>& onGroup) const {
  for (const auto& folderName : entries) {
    // Joined without a separator, so the configured groups path has to end with one. Plain files
    // beside the group folders are passed over by the next check.
    const std::string folder = folders_.GroupTasksGroups + folderName;
    if (!files::IsFolder(folder)) continue;

    std::vector<std::string> groupEntries;
    auto listed = files::ListFolder(folder, groupEntries);
    if (logEachFolder) spdlog::debug("entry {}", folderName);
    if (!listed.ok()) {
      spdlog::error("Failed to read groups directory files, error: {}", listed.error);
      return false;
    }
    for (const auto& name : groupEntries) {
      // A folder without an index.json therefore yields no group and no error.
      if (name != "index.json") continue;
      std::string content;
      if (auto read = files::ReadFile(folder + "/index.json", content); !read.ok()) {
        spdlog::error("Failed to read file content, error: {}", read.error);
        return false;
      }
      records::Group group = ParseGroupDefinition(content);
      // Set after parsing, so the folder name wins over any id in the file.
      group.Id = folderName;
      onGroup(std::move(group));
    }
  }
  return true;
}

void GroupsFolder::LoadInto(CategoryGroups& cache) const {
  std::vector<std::string> entries;
  if (auto status = files::ListFolder(folders_.GroupTasksGroups, entries); !status.ok()) logs::Fatal(status.error);
  // An unreadable group ends the loading where it is (logged); what was read before stays.
  Read(entries, true, [&](records::Group group) { cache.Add(group); });
}

}  // namespace workflows
