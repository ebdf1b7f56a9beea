/*
 * Keeps the group definitions in a vector guarded by a shared mutex: lookups and copies take it
 * shared, changes and sorting take it exclusively. The mutex is not recursive, so a method that
 * holds it must not call another one that locks.
 */
#include "workflows/categorygroup.hpp"

#include <algorithm>
#include <mutex>

namespace workflows {

void CategoryGroups::Add(const records::Group& group) {
  std::unique_lock lock(mutex_);
  auto entry = std::ranges::find(categoryGroups_, group.Category, &records::CategoryGroup::Category);
  if (entry != categoryGroups_.end()) {
    entry->Groups.push_back(group);
  } else {
    categoryGroups_.push_back({group.Category, {group}});
  }
}

records::CategoryGroup CategoryGroups::ByCategory(std::string_view category) const {
  std::shared_lock lock(mutex_);
  auto entry = std::ranges::find(categoryGroups_, category, &records::CategoryGroup::Category);
  return entry == categoryGroups_.end() ? records::CategoryGroup{} : *entry;
}

records::Group CategoryGroups::Group(std::string_view category, std::string_view groupId) const {
  // The search runs on a copy, after the lock is released. The loop's range is a member of the
  // returned temporary, which keeps the whole copy alive until the loop ends.
  for (auto& group : ByCategory(category).Groups)
    if (group.Id == groupId) return group;
  return {};
}

// Takes no lock itself, because Replace does; an empty list makes Replace erase without appending.
void CategoryGroups::RemoveCategory(std::string_view category) { Replace(category, {}); }

void CategoryGroups::Replace(std::string_view category, std::vector<records::Group> groups) {
  std::unique_lock lock(mutex_);
  std::erase_if(categoryGroups_, [&](const auto& cg) { return cg.Category == category; });
  if (!groups.empty()) categoryGroups_.push_back({std::string(category), std::move(groups)});
}

std::vector<records::CategoryGroup> CategoryGroups::Sorted() {
  // Exclusive although it returns a copy, since the stored list itself is reordered.
  std::unique_lock lock(mutex_);
  std::stable_sort(categoryGroups_.begin(), categoryGroups_.end(),
                   [](const auto& a, const auto& b) { return a.Category < b.Category; });
  return categoryGroups_;
}

std::vector<records::CategoryGroup> CategoryGroups::All() const {
  std::shared_lock lock(mutex_);
  return categoryGroups_;
}

}  // namespace workflows
