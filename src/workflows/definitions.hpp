#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "records/grouptasks.hpp"

namespace workflows {

// Reads every group folder of the groups folder into the (empty) cache, folders in name order.
// An unreadable groups folder ends start-up; an unreadable group stops the loading there.
void InitLoadCategoryGroups();

// A copy of the cached group of that category and id, or an empty group.
records::Group GetCategoryGroupTaskByCategoryAndGroupId(std::string_view category, std::string_view groupId);

// Lists the groups folder; a failure is logged and gives false.
bool ListGroupsFolder(std::vector<std::string>& entries);

// Walks the folders among the groups folder's entries in the given order and hands each group read
// from an index.json to onGroup, its id set to the folder name. With logEachFolder every folder is
// named at debug level. An unreadable group folder or index.json is logged and ends the walk:
// false, with the groups before it already handed over.
bool ReadGroupFolders(const std::vector<std::string>& entries, bool logEachFolder,
                      const std::function<void(records::Group)>& onGroup);

// Parses index.json text; text that is not JSON gives an empty group. The id is set by the caller.
records::Group ParseGroupDefinition(std::string_view text);

}  // namespace workflows
