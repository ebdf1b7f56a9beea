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
  if (ec) return {};
  return boost::json::value_to<structs::Group>(value);
}

void InitLoadCategoryGroups() {
  const std::string& groupsFolder = config::Cfg.FolderPaths.GroupTasksGroups;
  std::vector<std::string> entries;
  if (auto status = files::ListFolder(groupsFolder, entries); !status.ok())
    logger::Fatal(status.error);

  for (const auto& folderName : entries) {
    const std::string folder = groupsFolder + folderName;
    if (!files::IsFolder(folder)) continue;

    std::vector<std::string> groupEntries;
    auto listed = files::ListFolder(folder, groupEntries);
    spdlog::debug("entry {}", folderName);
    if (!listed.ok()) {
      spdlog::error("Failed to read groups directory files, error: {}", listed.error);
      return;
    }
    for (const auto& name : groupEntries) {
      if (name != "index.json") continue;
      std::string content;
      if (auto read = files::ReadFile(folder + "/index.json", content); !read.ok()) {
        spdlog::error("Failed to read file content, error: {}", read.error);
        return;
      }
      structs::Group group = ParseGroupDefinition(content);
      group.Id = folderName;
      cache::AddCategoryGroup(group);
    }
  }
}

structs::Group GetCategoryGroupTaskByCategoryAndGroupId(std::string_view category,
                                                        std::string_view groupId) {
  for (auto& group : cache::GetCategoryGroupByCategory(category).Groups)
    if (group.Id == groupId) return group;
  return {};
}

}  // namespace grouptasks
