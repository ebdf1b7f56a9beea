#pragma once

#include <string_view>

#include "modules/structs/grouptasks.hpp"

namespace grouptasks {

// Reads every group folder of the groups folder into the (empty) cache, folders in name order.
// An unreadable groups folder ends start-up; an unreadable group stops the loading there.
void InitLoadCategoryGroups();

// A copy of the cached group of that category and id, or an empty group.
structs::Group GetCategoryGroupTaskByCategoryAndGroupId(std::string_view category,
                                                        std::string_view groupId);

// Parses index.json text; text that is not JSON gives an empty group. The id is set by the caller.
structs::Group ParseGroupDefinition(std::string_view text);

}  // namespace grouptasks
