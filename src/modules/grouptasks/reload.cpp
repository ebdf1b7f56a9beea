#include "modules/grouptasks/reload.hpp"

#include <boost/json.hpp>
#include <vector>

#include "modules/cache/categorygroup.hpp"
#include "modules/grouptasks/definitions.hpp"
#include "modules/systempermissions/systempermissions.hpp"
#include "modules/utils/globals.hpp"
#include "socketclients/delivery.hpp"

namespace grouptasks {

void ReloadCategoryGroups(const std::string& category) {
  std::vector<std::string> entries;
  if (!ListGroupsFolder(entries)) return;

  cache::RemoveAllCategoryGroupsByCategory(category);

  // Groups of other categories met on the way are left alone, even if their files changed.
  std::vector<structs::Group> reloaded;
  bool complete = ReadGroupFolders(entries, false, [&](structs::Group group) {
    if (group.Category != category) return;
    cache::AddCategoryGroup(group);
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
        boost::json::value_from(systempermissions::RemoveDynamicGroupTasksPermissionsByCategory(category));
  }
  socketclients::BroadcastMessage({.Cmd = utils::SentCmdGroupTasksReloaded, .Body = std::move(body)});
}

}  // namespace grouptasks
