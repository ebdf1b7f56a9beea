#pragma once

#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "records/grouptasks.hpp"

namespace workflows {

// The group definitions in memory: one entry per category string, groups in the order added.
// Every operation takes the cache's own lock; results are copies.
class CategoryGroups {
 public:
  // Appends the group to its category's entry, or a new entry at the end.
  void Add(const records::Group& group);
  // The first entry of that category (exact match), or an empty record when there is none.
  records::CategoryGroup ByCategory(std::string_view category) const;
  // The cached group of that category and id, or an empty group.
  records::Group Group(std::string_view category, std::string_view groupId) const;
  // Removes the category's entry; the others keep their order.
  void RemoveCategory(std::string_view category);
  // In one step, as RemoveCategory followed by Add of each group: the category's entry goes and,
  // unless the groups are none, a new one with them is appended. A reader sees the old groups or
  // the new ones, never the category missing in between.
  void Replace(std::string_view category, std::vector<records::Group> groups);
  // Sorts the cached list itself by category (byte order, stable) and returns a copy.
  std::vector<records::CategoryGroup> Sorted();
  // A copy of the list in its current order.
  std::vector<records::CategoryGroup> All() const;

 private:
  mutable std::shared_mutex mutex_;
  std::vector<records::CategoryGroup> categoryGroups_;
};

}  // namespace workflows
