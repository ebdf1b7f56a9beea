#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "records/grouptasks.hpp"
#include "settings/settings.hpp"
#include "workflows/categorygroup.hpp"

namespace workflows {

// The group definitions on disk: one folder per group in the groups folder, each with its index.json.
class GroupsFolder {
 public:
  explicit GroupsFolder(const settings::FolderPaths& folders) : folders_(folders) {}

  // Reads every group folder into the (empty) cache, folders in name order. An unreadable groups
  // folder ends start-up; an unreadable group stops the loading there.
  void LoadInto(CategoryGroups& cache) const;

  // Lists the groups folder; a failure is logged and gives false.
  bool List(std::vector<std::string>& entries) const;

  // Walks the folders among the groups folder's entries in the given order and hands each group
  // read from an index.json to onGroup, its id set to the folder name. With logEachFolder every
  // folder is named at debug level. An unreadable group folder or index.json is logged and ends
  // the walk: false, with the groups before it already handed over.
  bool Read(const std::vector<std::string>& entries, bool logEachFolder,
            const std::function<void(records::Group)>& onGroup) const;

 private:
  const settings::FolderPaths& folders_;
};

// Parses index.json text; text that is not JSON gives an empty group. The id is set by the caller.
records::Group ParseGroupDefinition(std::string_view text);

}  // namespace workflows
