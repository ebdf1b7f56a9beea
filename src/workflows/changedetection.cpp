#include "workflows/changedetection.hpp"

#include <boost/json.hpp>
#include <vector>

#include "accounts/systempermissions.hpp"
#include "base/globals.hpp"
#include "logs/activitylog.hpp"
#include "realtime/delivery.hpp"
#include "workflows/categorychanges.hpp"
#include "workflows/categorygroup.hpp"
#include "workflows/definitions.hpp"

namespace workflows {

namespace {

void append(std::vector<std::string>& to, const std::vector<std::string>& from) {
  to.insert(to.end(), from.begin(), from.end());
}

}  // namespace

void LookingForCategoryGroupChanges(const std::string& userId) {
  // Everything is read before anything changes, so an unreadable definition changes nothing.
  std::vector<std::string> entries;
  if (!ListGroupsFolder(entries)) return;
  std::vector<records::Group> found;
  if (!ReadGroupFolders(entries, false, [&](records::Group group) { found.push_back(std::move(group)); })) return;

  // One copy of the cache: the comparison must not see the changes made below.
  CategoryComparison comparison = CompareCategories(found, workflows::GetCategoryGroups());

  CategoryGroupChanges changes;
  for (const auto& group : comparison.newGroups) workflows::AddCategoryGroup(group);
  for (const auto& category : comparison.newCategories) {
    append(changes.AddedPermissions, accounts::AddDynamicGroupTasksPermissionsByCategory(category));
    changes.AddedCategoryGroups.push_back(workflows::GetCategoryGroupByCategory(category));
  }
  for (const auto& category : comparison.removedCategories) {
    changes.RemovedCategoryGroups.push_back(category);
    workflows::RemoveAllCategoryGroupsByCategory(category);
    append(changes.RemovedPermissions, accounts::RemoveDynamicGroupTasksPermissionsByCategory(category));
  }
  if (!changes.AddedPermissions.empty()) changes.MasterRoleId = accounts::GetMasterRoleId();

  realtime::BroadcastMessage(
      {.Cmd = base::SentCmd::GroupTasksCategoryGroupChanges, .Body = CategoryGroupChangesBody(changes)});
  logs::AddGroupTasksLog(
      7, {{"userId", userId},
          {"result", CategoryGroupChangesResult(comparison.newCategories, comparison.removedCategories)}});
}

}  // namespace workflows
