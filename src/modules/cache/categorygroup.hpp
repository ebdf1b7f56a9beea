#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "modules/structs/grouptasks.hpp"

namespace cache {

// The group definitions in memory: one entry per category string, groups in the order added.
// Every operation takes the cache's own lock; results are copies.

// Appends the group to its category's entry, or a new entry at the end.
void AddCategoryGroup(const structs::Group& group);

// The first entry of that category (exact match), or an empty record when there is none.
structs::CategoryGroup GetCategoryGroupByCategory(std::string_view category);

// Removes the category's entry; the others keep their order.
void RemoveAllCategoryGroupsByCategory(std::string_view category);

// Sorts the cached list itself by category (byte order, stable) and returns a copy.
std::vector<structs::CategoryGroup> GetCategoryGroupsSorted();

// A copy of the list in its current order.
std::vector<structs::CategoryGroup> GetCategoryGroups();

}  // namespace cache
