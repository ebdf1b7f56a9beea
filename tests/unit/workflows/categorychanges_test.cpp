/*
 * Checks how the groups found on disk are compared with the cached categories, and how the
 * resulting changes are written as JSON. CompareCategories takes a flat list of groups and the
 * cached entries, and yields new groups, new categories and removed categories.
 * CategoryGroupChangesBody leaves out the keys of empty lists, while CategoryGroupChangesResult
 * keeps both of its keys and writes null for an empty list.
 */
#include "workflows/categorychanges.hpp"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "base/utils.hpp"

namespace {

records::Group group(std::string id, std::string category) {
  records::Group g;
  g.Id = std::move(id);
  g.Category = std::move(category);
  return g;
}

// The name is copied into the entry and into each of its groups, so the two agree as they would in
// a filled cache; only the ids are moved.
records::CategoryGroup entry(std::string category, std::vector<std::string> groupIds) {
  records::CategoryGroup e{.Category = category, .Groups = {}};
  for (auto& id : groupIds) e.Groups.push_back(group(std::move(id), category));
  return e;
}

// Reduces groups to their ids and keeps the order, so that a mismatch in order fails the
// comparison too.
std::vector<std::string> ids(const std::vector<records::Group>& groups) {
  std::vector<std::string> out;
  for (const auto& g : groups) out.push_back(g.Id);
  return out;
}

TEST(CompareCategories, OnlyWholeCategoriesCountAsNewOrRemoved) {
  struct Case {
    const char* name;
    // Matching goes by category name alone: a2 under the cached category Alpha is not reported as
    // new, although its id is not in the cache.
    std::vector<records::Group> found;
    std::vector<records::CategoryGroup> cached;
    // New groups are expected in the order found and new categories in the order of first
    // appearance. With only Alpha cached, a1, n1, o1, n2 give the groups n1, o1, n2 and the
    // categories New, Other, with New named once although it has two groups.
    std::vector<std::string> newGroupIds, newCategories, removedCategories;
  };
  const std::vector<Case> cases = {
      {"nothing changed",
       {group("a1", "Alpha"), group("b1", "Beta")},
       {entry("Alpha", {"a1"}), entry("Beta", {"b1"})},
       {},
       {},
       {}},
      // Changes inside a category that stays are left to a reload of that category.
      {"group added to a cached category",
       {group("a1", "Alpha"), group("a2", "Alpha")},
       {entry("Alpha", {"a1"})},
       {},
       {},
       {}},
      {"group moved to another cached category",
       {group("a1", "Beta"), group("b1", "Beta"), group("a2", "Alpha")},
       {entry("Alpha", {"a1", "a2"}), entry("Beta", {"b1"})},
       {},
       {},
       {}},
      {"new category with two groups, interleaved",
       {group("a1", "Alpha"), group("n1", "New"), group("o1", "Other"), group("n2", "New")},
       {entry("Alpha", {"a1"})},
       {"n1", "o1", "n2"},
       {"New", "Other"},
       {}},
      {"removed categories in cache order",
       {group("b1", "Beta")},
       {entry("Gamma", {"g1"}), entry("Beta", {"b1"}), entry("Alpha", {"a1"})},
       {},
       {},
       {"Gamma", "Alpha"}},
      {"letter case counts",
       {group("p1", "Production")},
       {entry("production", {"p0"})},
       {"p1"},
       {"Production"},
       {"production"}},
      {"empty disk removes everything", {}, {entry("Alpha", {"a1"})}, {}, {}, {"Alpha"}},
      {"empty cache adds everything", {group("a1", "Alpha")}, {}, {"a1"}, {"Alpha"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto comparison = workflows::CompareCategories(c.found, c.cached);
    EXPECT_EQ(ids(comparison.newGroups), c.newGroupIds);
    EXPECT_EQ(comparison.newCategories, c.newCategories);
    EXPECT_EQ(comparison.removedCategories, c.removedCategories);
  }
}

TEST(CategoryGroupChangesBody, NothingChangedIsTheEmptyObject) {
  EXPECT_EQ(base::MarshalJson(workflows::CategoryGroupChangesBody({})), "{}");
}

TEST(CategoryGroupChangesBody, AllKeysInByteOrderWithTheMasterRole) {
  workflows::CategoryGroupChanges changes{
      .AddedPermissions = {"p.new"},
      .MasterRoleId = "master",
      .AddedCategoryGroups = {entry("New", {"n1"})},
      .RemovedCategoryGroups = {"Old"},
      .RemovedPermissions = {"p.old"},
  };
  boost::json::object body = workflows::CategoryGroupChangesBody(changes);
  std::vector<std::string> keys;
  // A boost::json::object is walked in the order its keys were inserted, so this catches a body
  // that adds the right keys in another order.
  for (const auto& field : body) keys.emplace_back(field.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"AddedCategoryGroups", "AddedPermissions", "MasterRoleId",
                                            "RemovedCategoryGroups", "RemovedPermissions"}));
  EXPECT_EQ(body.at("MasterRoleId"), "master");
  EXPECT_EQ(body.at("AddedCategoryGroups").at(0).at("category"), "New");
  EXPECT_EQ(body.at("AddedCategoryGroups").at(0).at("groups").at(0).at("id"), "n1");
}

TEST(CategoryGroupChangesBody, MasterRoleIdGoesExactlyWithAddedPermissions) {
  workflows::CategoryGroupChanges removedOnly;
  // Set although no permission is added: the expected text has no MasterRoleId, which shows that
  // the key depends on AddedPermissions and not on the id being filled.
  removedOnly.MasterRoleId = "master";
  removedOnly.RemovedCategoryGroups = {"Old"};
  removedOnly.RemovedPermissions = {"p.old"};
  EXPECT_EQ(base::MarshalJson(workflows::CategoryGroupChangesBody(removedOnly)),
            R"({"RemovedCategoryGroups":["Old"],"RemovedPermissions":["p.old"]})");

  // Even without a master role the id is announced (empty) with the permissions it was meant to get.
  workflows::CategoryGroupChanges addedWithoutMaster;
  addedWithoutMaster.AddedPermissions = {"p.new"};
  EXPECT_EQ(base::MarshalJson(workflows::CategoryGroupChangesBody(addedWithoutMaster)),
            R"({"AddedPermissions":["p.new"],"MasterRoleId":""})");
}

TEST(CategoryGroupChangesResult, EmptyListsAreNull) {
  EXPECT_EQ(workflows::CategoryGroupChangesResult({}, {}),
            R"({"AddedCategoryGroups":null,"RemovedCategoryGroups":null})");
  EXPECT_EQ(workflows::CategoryGroupChangesResult({"New", "Two"}, {"Old"}),
            R"({"AddedCategoryGroups":["New","Two"],"RemovedCategoryGroups":["Old"]})");
}

}  // namespace
