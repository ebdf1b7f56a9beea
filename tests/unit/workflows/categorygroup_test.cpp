#include "workflows/categorygroup.hpp"

#include <gtest/gtest.h>

namespace {

records::Group group(std::string category, std::string id) {
  records::Group g;
  g.Category = std::move(category);
  g.Id = std::move(id);
  return g;
}

std::vector<std::string> categories() {
  std::vector<std::string> out;
  for (const auto& cg : workflows::GetCategoryGroups()) out.push_back(cg.Category);
  return out;
}

// The cache is process-wide; one test walks its whole life so the steps stay in order.
TEST(CategoryGroupCache, Lifecycle) {
  workflows::AddCategoryGroup(group("Zeta", "b"));
  workflows::AddCategoryGroup(group("Alpha", "x"));
  workflows::AddCategoryGroup(group("Zeta", "a"));

  auto zeta = workflows::GetCategoryGroupByCategory("Zeta");
  ASSERT_EQ(zeta.Groups.size(), 2u);
  EXPECT_EQ(zeta.Groups[0].Id, "b");  // order of adding, not sorted
  EXPECT_EQ(zeta.Groups[1].Id, "a");
  EXPECT_EQ(workflows::GetCategoryGroupByCategory("zeta").Category, "");  // exact match only

  EXPECT_EQ(categories(), (std::vector<std::string>{"Zeta", "Alpha"}));
  auto sorted = workflows::GetCategoryGroupsSorted();
  ASSERT_EQ(sorted.size(), 2u);
  EXPECT_EQ(sorted[0].Category, "Alpha");
  EXPECT_EQ(categories(), (std::vector<std::string>{"Alpha", "Zeta"}));  // sorted in place

  workflows::AddCategoryGroup(group("Beta", "c"));
  EXPECT_EQ(categories(), (std::vector<std::string>{"Alpha", "Zeta", "Beta"}));

  workflows::RemoveAllCategoryGroupsByCategory("Zeta");
  EXPECT_EQ(categories(), (std::vector<std::string>{"Alpha", "Beta"}));
  EXPECT_TRUE(workflows::GetCategoryGroupByCategory("Zeta").Groups.empty());
}

}  // namespace
