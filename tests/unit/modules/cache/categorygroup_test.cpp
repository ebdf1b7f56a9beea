/*
 * Walks the category cache through adding, lookup, sorting and removal. Each step relies on the
 * state left by the one before, so the calls cannot be reordered without changing the expected
 * lists.
 */
#include "modules/cache/categorygroup.hpp"

#include <gtest/gtest.h>

namespace {

structs::Group group(std::string category, std::string id) {
  structs::Group g;
  g.Category = std::move(category);
  g.Id = std::move(id);
  return g;
}

std::vector<std::string> categories() {
  std::vector<std::string> out;
  for (const auto& cg : cache::GetCategoryGroups()) out.push_back(cg.Category);
  return out;
}

// The cache is process-wide; one test walks its whole life so the steps stay in order.
TEST(CategoryGroupCache, Lifecycle) {
  cache::AddCategoryGroup(group("Zeta", "b"));
  cache::AddCategoryGroup(group("Alpha", "x"));
  cache::AddCategoryGroup(group("Zeta", "a"));

  auto zeta = cache::GetCategoryGroupByCategory("Zeta");
  ASSERT_EQ(zeta.Groups.size(), 2u);
  EXPECT_EQ(zeta.Groups[0].Id, "b");  // order of adding, not sorted
  EXPECT_EQ(zeta.Groups[1].Id, "a");
  EXPECT_EQ(cache::GetCategoryGroupByCategory("zeta").Category, "");  // exact match only

  EXPECT_EQ(categories(), (std::vector<std::string>{"Zeta", "Alpha"}));
  auto sorted = cache::GetCategoryGroupsSorted();
  ASSERT_EQ(sorted.size(), 2u);
  EXPECT_EQ(sorted[0].Category, "Alpha");
  EXPECT_EQ(categories(), (std::vector<std::string>{"Alpha", "Zeta"}));  // sorted in place

  // A new category goes to the end; the earlier sort is not kept up, so Beta stands after Zeta.
  cache::AddCategoryGroup(group("Beta", "c"));
  EXPECT_EQ(categories(), (std::vector<std::string>{"Alpha", "Zeta", "Beta"}));

  cache::RemoveAllCategoryGroupsByCategory("Zeta");
  EXPECT_EQ(categories(), (std::vector<std::string>{"Alpha", "Beta"}));
  // Looking up a category that is gone yields an empty value instead of an error.
  EXPECT_TRUE(cache::GetCategoryGroupByCategory("Zeta").Groups.empty());
}

}  // namespace
