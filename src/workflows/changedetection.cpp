/*
 * Brings the cache and the permissions in line with the categories on disk, then reports the
 * outcome to the dashboards and the activity log. The work runs in fixed stages: read the disk,
 * compare with a copy of the cache, apply additions, apply removals, announce, log.
 */
#include "workflows/changedetection.hpp"

#include <boost/json.hpp>
#include <vector>

#include "base/globals.hpp"
#include "workflows/categorychanges.hpp"

namespace workflows {

namespace {

void append(std::vector<std::string>& to, const std::vector<std::string>& from) {
  to.insert(to.end(), from.begin(), from.end());
}

}  // namespace

void ChangeDetection::LookForChanges(const std::string& userId) const {
  // Everything is read before anything changes, so an unreadable definition changes nothing.
  std::vector<std::string> entries;
  if (!groupsFolder_.List(entries)) return;
  std::vector<records::Group> found;
  // On failure, the groups already collected in found are dropped with the return, before the
  // cache is touched.
  if (!groupsFolder_.Read(entries, false, [&](records::Group group) { found.push_back(std::move(group)); })) return;

  // One copy of the cache: the comparison must not see the changes made below.
  CategoryComparison comparison = CompareCategories(found, categoryGroups_.All());

  CategoryGroupChanges changes;
  // All new groups go in before the loop below, because ByCategory copies the category from the
  // cache for the message and must find it complete.
  for (const auto& group : comparison.newGroups) categoryGroups_.Add(group);
  for (const auto& category : comparison.newCategories) {
    append(changes.AddedPermissions, catalogue_.AddDynamicGroupTasksPermissionsByCategory(category));
    changes.AddedCategoryGroups.push_back(categoryGroups_.ByCategory(category));
  }
  for (const auto& category : comparison.removedCategories) {
    changes.RemovedCategoryGroups.push_back(category);
    categoryGroups_.RemoveCategory(category);
    append(changes.RemovedPermissions, catalogue_.RemoveDynamicGroupTasksPermissionsByCategory(category));
  }
  // The id is looked up only when it will be sent, as the body leaves it out without added
  // permissions.
  if (!changes.AddedPermissions.empty()) changes.MasterRoleId = catalogue_.GetMasterRoleId();

  delivery_.BroadcastMessage(
      {.Cmd = base::SentCmd::GroupTasksCategoryGroupChanges, .Body = CategoryGroupChangesBody(changes)});
  activityLog_.Add(logs::GroupTasksEntry::CategoryChangesApplied,
                   {{"userId", userId},
                    {"result", CategoryGroupChangesResult(comparison.newCategories, comparison.removedCategories)}});
}

}  // namespace workflows
