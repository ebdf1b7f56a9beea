/*
 * Works out which categories are new or gone by comparing the groups found on disk with a copy of
 * the cache, and turns such changes into JSON. The functions keep no state and leave their inputs
 * alone; applying the changes is the caller's work. The two JSON forms treat empty lists
 * differently: the message body drops the key, while the log text keeps it with null.
 */
#include "workflows/categorychanges.hpp"

#include <algorithm>
#include <boost/json.hpp>

#include "base/utils.hpp"

namespace workflows {

namespace {

bool contains(const std::vector<std::string>& names, const std::string& name) {
  return std::ranges::find(names, name) != names.end();
}

// A list of names, or null when it is empty.
boost::json::value namesOrNull(const std::vector<std::string>& names) {
  return names.empty() ? boost::json::value() : boost::json::value_from(names);
}

}  // namespace

CategoryComparison CompareCategories(const std::vector<records::Group>& found,
                                     const std::vector<records::CategoryGroup>& cached) {
  CategoryComparison comparison;
  for (const auto& group : found) {
    // The test is against the cache, not against the new categories gathered so far, so later
    // groups of a new category are kept too. With "B" cached and found groups a1 and a2 in "A" and
    // b1 in "B", newGroups becomes a1, a2 and newCategories holds "A" once.
    if (std::ranges::find(cached, group.Category, &records::CategoryGroup::Category) != cached.end()) continue;
    comparison.newGroups.push_back(group);
    if (!contains(comparison.newCategories, group.Category)) comparison.newCategories.push_back(group.Category);
  }
  for (const auto& entry : cached) {
    if (std::ranges::find(found, entry.Category, &records::Group::Category) == found.end())
      comparison.removedCategories.push_back(entry.Category);
  }
  return comparison;
}

boost::json::object CategoryGroupChangesBody(const CategoryGroupChanges& changes) {
  boost::json::object body;
  if (!changes.AddedCategoryGroups.empty())
    body["AddedCategoryGroups"] = boost::json::value_from(changes.AddedCategoryGroups);
  if (!changes.AddedPermissions.empty()) {
    body["AddedPermissions"] = boost::json::value_from(changes.AddedPermissions);
    // The role id belongs to the permissions: added categories without added permissions are sent
    // without it.
    body["MasterRoleId"] = changes.MasterRoleId;
  }
  if (!changes.RemovedCategoryGroups.empty())
    body["RemovedCategoryGroups"] = boost::json::value_from(changes.RemovedCategoryGroups);
  if (!changes.RemovedPermissions.empty())
    body["RemovedPermissions"] = boost::json::value_from(changes.RemovedPermissions);
  return body;
}

std::string CategoryGroupChangesResult(const std::vector<std::string>& added, const std::vector<std::string>& removed) {
  return base::MarshalJson(boost::json::object{{"AddedCategoryGroups", namesOrNull(added)},
                                               {"RemovedCategoryGroups", namesOrNull(removed)}});
}

}  // namespace workflows
