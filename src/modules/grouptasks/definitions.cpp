/*
 * Loads group definitions from disk, where each group is a folder holding an index.json, and looks
 * groups up in the cache. ReadGroupFolders hands each parsed group to a callback, so the caller
 * decides whether to cache, collect or filter it.
 */
#include "modules/grouptasks/definitions.hpp"

#include <boost/json.hpp>

#include "modules/cache/categorygroup.hpp"
#include "modules/config/config.hpp"
#include "modules/logger/console.hpp"
#include "platform/files/files.hpp"

namespace grouptasks {

structs::Group ParseGroupDefinition(std::string_view text) {
  boost::system::error_code ec;
  boost::json::value value = boost::json::parse(text, ec);
  // With an error code the parser reports bad syntax instead of throwing; ReadGroupFolders still
  // passes the resulting empty group on, with its id set.
  if (ec) return {};
  return boost::json::value_to<structs::Group>(value);
}

bool ListGroupsFolder(std::vector<std::string>& entries) {
  if (auto status = files::ListFolder(config::Cfg.FolderPaths.GroupTasksGroups, entries); !status.ok()) {
    spdlog::error("Failed to read groups directory files, error: {}", status.error);
    return false;
  }
  return true;
}

bool ReadGroupFolders(const std::vector<std::string>& entries, bool logEachFolder,
                      const std::function<void(structs::Group)>& onGroup) {
  const std::string& groupsFolder = config::Cfg.FolderPaths.GroupTasksGroups;
  for (const auto& folderName : entries) {
    // No separator is added here, so the configured path must end in one.
    const std::string folder = groupsFolder + folderName;
    if (!files::IsFolder(folder)) continue;

    std::vector<std::string> groupEntries;
    auto listed = files::ListFolder(folder, groupEntries);
    if (logEachFolder) spdlog::debug("entry {}", folderName);
    if (!listed.ok()) {
      spdlog::error("Failed to read groups directory files, error: {}", listed.error);
      // Groups already handed to onGroup are not taken back, so a caller that needs all or nothing
      // has to collect them and check the result first.
      return false;
    }
    for (const auto& name : groupEntries) {
      // A folder without index.json yields no group and is not an error.
      if (name != "index.json") continue;
      std::string content;
      if (auto read = files::ReadFile(folder + "/index.json", content); !read.ok()) {
        spdlog::error("Failed to read file content, error: {}", read.error);
        return false;
      }
      structs::Group group = ParseGroupDefinition(content);
      // The folder name is the id, whatever the parsed text held.
      group.Id = folderName;
      onGroup(std::move(group));
    }
  }
  return true;
}

void InitLoadCategoryGroups() {
  std::vector<std::string> entries;
  if (auto status = files::ListFolder(config::Cfg.FolderPaths.GroupTasksGroups, entries); !status.ok())
    logger::Fatal(status.error);
  ReadGroupFolders(entries, true, [](structs::Group group) { cache::AddCategoryGroup(group); });
}

structs::Group GetCategoryGroupTaskByCategoryAndGroupId(std::string_view category,
                                                        std::string_view groupId) {
  // The loop keeps the returned copy alive while it runs; an unknown category has no groups, so
  // the empty group below is returned.
  for (auto& group : cache::GetCategoryGroupByCategory(category).Groups)
    if (group.Id == groupId) return group;
  return {};
}

}  // namespace grouptasks
