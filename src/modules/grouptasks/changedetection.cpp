/*
 * Brings the cached group definitions and their permissions in line with the groups folder, then
 * tells the dashboards and the activity log. The folder is read completely, compared with one copy
 * of the cache, and only then are additions and removals applied.
 */
#include "modules/grouptasks/changedetection.hpp"

#include <boost/json.hpp>
#include <vector>

#include "modules/cache/categorygroup.hpp"
#include "modules/grouptasks/categorychanges.hpp"
#include "modules/grouptasks/definitions.hpp"
#include "modules/logger/activitylog.hpp"
#include "modules/systempermissions/systempermissions.hpp"
#include "modules/utils/globals.hpp"
#include "socketclients/delivery.hpp"

namespace grouptasks {

namespace {

void append(std::vector<std::string>& to, const std::vector<std::string>& from) {
  to.insert(to.end(), from.begin(), from.end());
}

}  // namespace

void LookingForCategoryGroupChanges(const std::string& userId) {
  // Everything is read before anything changes, so an unreadable definition changes nothing.
  std::vector<std::string> entries;
  if (!ListGroupsFolder(entries)) return;
  std::vector<structs::Group> found;
  // A failed read may already have filled part of found; it is dropped, because groups not yet
  // reached could pass for removed ones.
  if (!ReadGroupFolders(entries, false, [&](structs::Group group) { found.push_back(std::move(group)); })) return;

  // One copy of the cache: the comparison must not see the changes made below.
  CategoryComparison comparison = CompareCategories(found, cache::GetCategoryGroups());

  CategoryGroupChanges changes;
  // The groups must go in before the next loop, which reads each new category back from the cache
  // and would otherwise get an empty record.
  for (const auto& group : comparison.newGroups) cache::AddCategoryGroup(group);
  for (const auto& category : comparison.newCategories) {
    append(changes.AddedPermissions, systempermissions::AddDynamicGroupTasksPermissionsByCategory(category));
    changes.AddedCategoryGroups.push_back(cache::GetCategoryGroupByCategory(category));
  }
  for (const auto& category : comparison.removedCategories) {
    changes.RemovedCategoryGroups.push_back(category);
    cache::RemoveAllCategoryGroupsByCategory(category);
    append(changes.RemovedPermissions, systempermissions::RemoveDynamicGroupTasksPermissionsByCategory(category));
  }
  // The role id is looked up only when permissions were added; otherwise the field keeps its
  // default.
  if (!changes.AddedPermissions.empty()) changes.MasterRoleId = systempermissions::GetMasterRoleId();

  // Sent and logged after every completed comparison, even one that found no difference.
  socketclients::BroadcastMessage(
      {.Cmd = utils::SentCmdGroupTasksCategoryGroupChanges, .Body = CategoryGroupChangesBody(changes)});
  logger::AddGroupTasksLog(
      7, {{"userId", userId},
          {"result", CategoryGroupChangesResult(comparison.newCategories, comparison.removedCategories)}});
}

}  // namespace grouptasks
