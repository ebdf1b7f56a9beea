#include "workflows/categorygroup.hpp"

#include <algorithm>
#include <mutex>
#include <shared_mutex>

namespace workflows {

namespace {
std::shared_mutex cgMu;
std::vector<records::CategoryGroup> categoryGroups;
}  // namespace

void AddCategoryGroup(const records::Group& group) {
  std::unique_lock lock(cgMu);
  auto entry = std::find_if(categoryGroups.begin(), categoryGroups.end(),
                            [&](const auto& cg) { return cg.Category == group.Category; });
  if (entry != categoryGroups.end()) {
    entry->Groups.push_back(group);
  } else {
    categoryGroups.push_back({group.Category, {group}});
  }
}

records::CategoryGroup GetCategoryGroupByCategory(std::string_view category) {
  std::shared_lock lock(cgMu);
  for (const auto& cg : categoryGroups)
    if (cg.Category == category) return cg;
  return {};
}

void RemoveAllCategoryGroupsByCategory(std::string_view category) {
  std::unique_lock lock(cgMu);
  std::erase_if(categoryGroups, [&](const auto& cg) { return cg.Category == category; });
}

std::vector<records::CategoryGroup> GetCategoryGroupsSorted() {
  std::unique_lock lock(cgMu);
  std::stable_sort(categoryGroups.begin(), categoryGroups.end(),
                   [](const auto& a, const auto& b) { return a.Category < b.Category; });
  return categoryGroups;
}

std::vector<records::CategoryGroup> GetCategoryGroups() {
  std::shared_lock lock(cgMu);
  return categoryGroups;
}

}  // namespace workflows
