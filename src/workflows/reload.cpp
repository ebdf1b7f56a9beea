#include "workflows/reload.hpp"

#include <boost/json.hpp>
#include <vector>

#include "accounts/systempermissions.hpp"
#include "base/globals.hpp"
#include "realtime/delivery.hpp"
#include "workflows/categorygroup.hpp"
#include "workflows/definitions.hpp"

namespace workflows {

void ReloadCategoryGroups(const std::string& category) {
  std::vector<std::string> entries;
  if (!ListGroupsFolder(entries)) return;

  workflows::RemoveAllCategoryGroupsByCategory(category);

  // Groups of other categories met on the way are left alone, even if their files changed.
  std::vector<records::Group> reloaded;
  bool complete = ReadGroupFolders(entries, false, [&](records::Group group) {
    if (group.Category != category) return;
    workflows::AddCategoryGroup(group);
    reloaded.push_back(std::move(group));
  });
  // The dashboards already know a reload is under way; a partial one is not announced.
  if (!complete) return;

  boost::json::object body;
  if (!reloaded.empty()) {
    body["Category"] = category;
    body["CategoryGroups"] = boost::json::value_from(reloaded);
  } else {
    body["RemovedCategory"] = category;
    body["RemovedPermissions"] =
        boost::json::value_from(accounts::RemoveDynamicGroupTasksPermissionsByCategory(category));
  }
  realtime::BroadcastMessage({.Cmd = base::SentCmd::GroupTasksReloaded, .Body = std::move(body)});
}

}  // namespace workflows
