#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "records/grouptasks.hpp"

namespace workflows {

// The group definitions in memory: one entry per category string, groups in the order added.
// Every operation takes the cache's own lock; results are copies.

// Appends the group to its category's entry, or a new entry at the end.
void AddCategoryGroup(const records::Group& group);

// The first entry of that category (exact match), or an empty record when there is none.
records::CategoryGroup GetCategoryGroupByCategory(std::string_view category);

// Removes the category's entry; the others keep their order.
void RemoveAllCategoryGroupsByCategory(std::string_view category);

// Sorts the cached list itself by category (byte order, stable) and returns a copy.
std::vector<records::CategoryGroup> GetCategoryGroupsSorted();

// A copy of the list in its current order.
std::vector<records::CategoryGroup> GetCategoryGroups();

}  // namespace workflows
