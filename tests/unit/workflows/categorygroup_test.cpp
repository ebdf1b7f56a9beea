/*
 * Exercises workflows::CategoryGroups, a cache of groups held by category: the order it keeps,
 * lookups that miss, the replacement of a category, and replacement while other threads read. A
 * lookup that misses gives a value with empty fields rather than an error, and the tests recognise
 * a miss by that. Categories are listed in the order they were added until Sorted reorders the
 * cache itself.
 */
#include "workflows/categorygroup.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

records::Group group(std::string category, std::string id) {
  records::Group g;
  g.Category = std::move(category);
  g.Id = std::move(id);
  return g;
}

std::vector<std::string> categories(const workflows::CategoryGroups& cache) {
  std::vector<std::string> out;
  for (const auto& cg : cache.All()) out.push_back(cg.Category);
  return out;
}

// One test walks the cache's whole life so the steps stay in order.
TEST(CategoryGroupCache, Lifecycle) {
  workflows::CategoryGroups cache;
  cache.Add(group("Zeta", "b"));
  cache.Add(group("Alpha", "x"));
  cache.Add(group("Zeta", "a"));

  auto zeta = cache.ByCategory("Zeta");
  ASSERT_EQ(zeta.Groups.size(), 2u);
  EXPECT_EQ(zeta.Groups[0].Id, "b");  // order of adding, not sorted
  EXPECT_EQ(zeta.Groups[1].Id, "a");
  EXPECT_EQ(cache.ByCategory("zeta").Category, "");  // exact match only

  EXPECT_EQ(categories(cache), (std::vector<std::string>{"Zeta", "Alpha"}));
  auto sorted = cache.Sorted();
  ASSERT_EQ(sorted.size(), 2u);
  EXPECT_EQ(sorted[0].Category, "Alpha");
  EXPECT_EQ(categories(cache), (std::vector<std::string>{"Alpha", "Zeta"}));  // sorted in place

  // Beta goes to the end and not between Alpha and Zeta: the sorted order is not kept up by later
  // additions.
  cache.Add(group("Beta", "c"));
  EXPECT_EQ(categories(cache), (std::vector<std::string>{"Alpha", "Zeta", "Beta"}));

  cache.RemoveCategory("Zeta");
  EXPECT_EQ(categories(cache), (std::vector<std::string>{"Alpha", "Beta"}));
  EXPECT_TRUE(cache.ByCategory("Zeta").Groups.empty());
}

TEST(CategoryGroupCache, GroupByCategoryAndId) {
  workflows::CategoryGroups cache;
  cache.Add(group("Zeta", "a"));
  cache.Add(group("Zeta", "b"));
  EXPECT_EQ(cache.Group("Zeta", "b").Id, "b");
  // An unknown id in a known category and an unknown category look the same to the caller, a group
  // with an empty Id.
  EXPECT_EQ(cache.Group("Zeta", "c").Id, "");
  EXPECT_EQ(cache.Group("Alpha", "a").Id, "");
}

TEST(CategoryGroupCache, ReplaceSwapsACategoryLikeRemoveAndAdd) {
  workflows::CategoryGroups cache;
  cache.Add(group("Zeta", "a"));
  cache.Add(group("Alpha", "x"));

  cache.Replace("Zeta", {group("Zeta", "b"), group("Zeta", "c")});
  EXPECT_EQ(categories(cache), (std::vector<std::string>{"Alpha", "Zeta"}));  // appended, as Add does
  auto zeta = cache.ByCategory("Zeta").Groups;
  ASSERT_EQ(zeta.size(), 2u);
  EXPECT_EQ(zeta[0].Id, "b");
  EXPECT_EQ(zeta[1].Id, "c");

  // An empty list removes the category instead of leaving an entry without groups.
  cache.Replace("Zeta", {});
  EXPECT_EQ(categories(cache), (std::vector<std::string>{"Alpha"}));
  // A category that is not cached yet is simply added.
  cache.Replace("New", {group("New", "n")});
  EXPECT_EQ(categories(cache), (std::vector<std::string>{"Alpha", "New"}));
}

// Readers during replacements find the group every time, in its old or its new form.
TEST(CategoryGroupCache, AReaderNeverFindsAReplacedCategoryMissing) {
  workflows::CategoryGroups cache;
  cache.Add(group("Zeta", "g"));
  // Keeps the replacing loop going until the last reader has done its 20000 lookups, so that no
  // reader runs without a writer beside it.
  std::atomic<int> readersLeft = 4;
  std::atomic<int> missing = 0;
  std::vector<std::thread> readers;
  for (int i = 0; i < 4; ++i) {
    readers.emplace_back([&] {
      for (int lookup = 0; lookup < 20000; ++lookup) {
        // If Replace removed and added in two separate steps, a lookup between them would get an
        // empty Id and be counted here.
        if (cache.Group("Zeta", "g").Id.empty()) ++missing;
      }
      --readersLeft;
    });
  }
  while (readersLeft > 0) cache.Replace("Zeta", {group("Zeta", "g")});
  for (std::thread& reader : readers) reader.join();
  EXPECT_EQ(missing, 0);
}

}  // namespace
