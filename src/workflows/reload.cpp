#include "workflows/reload.hpp"

#include <boost/json.hpp>
#include <vector>

#include "base/globals.hpp"
#include "base/permissionids.hpp"
#include "logs/logfields.hpp"

namespace workflows {

void Reload::ReloadCategory(const std::string& userId, const std::string& category) const {
  logs::FieldScope reloadFields{{"userId", userId}, {"category", category}};
  delivery_.BroadcastMessageToUsersWithPermission(
      accounts::ConvertXYPermission(base::permission::kViewCategory, category),
      {.Cmd = base::SentCmd::ReloadingGroupTasks, .Body = boost::json::string(category)});
  reload(category);
  activityLog_.Add(logs::GroupTasksEntry::CategoryReloaded, {{"userId", userId}, {"category", category}});
}

void Reload::reload(const std::string& category) const {
  std::vector<std::string> entries;
  if (!groupsFolder_.List(entries)) return;

  // Groups of other categories met on the way are left alone, even if their files changed.
  std::vector<records::Group> reloaded;
  bool complete = groupsFolder_.Read(entries, false, [&](records::Group group) {
    if (group.Category == category) reloaded.push_back(std::move(group));
  });
  // Swapped in one step, so a step starting meanwhile finds the old definitions or the new ones.
  // A partial read still replaces the category with the groups read so far.
  categoryGroups_.Replace(category, reloaded);
  // The dashboards already know a reload is under way; a partial one is not announced.
  if (!complete) return;

  boost::json::object body;
  if (!reloaded.empty()) {
    body["Category"] = category;
    body["CategoryGroups"] = boost::json::value_from(reloaded);
  } else {
    body["RemovedCategory"] = category;
    body["RemovedPermissions"] =
        boost::json::value_from(catalogue_.RemoveDynamicGroupTasksPermissionsByCategory(category));
  }
  delivery_.BroadcastMessage({.Cmd = base::SentCmd::GroupTasksReloaded, .Body = std::move(body)});
}

}  // namespace workflows
