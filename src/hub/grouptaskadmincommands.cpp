#include "hub/grouptaskadmincommands.hpp"

#include "accounts/systempermissions.hpp"
#include "base/globals.hpp"
#include "base/permissionids.hpp"
#include "logs/activitylog.hpp"
#include "realtime/delivery.hpp"
#include "workflows/changedetection.hpp"
#include "workflows/pythonpackages.hpp"
#include "workflows/reload.hpp"

namespace hub {

namespace {

std::string text(const boost::json::object& body, std::string_view key) {
  return std::string(body.at(key).get_string());
}

}  // namespace

void HandleReloadGroupTasks(const Sender& sender, const boost::json::object& body) {
  const std::string category = text(body, "category");
  // Those who see the category learn first that its groups are about to change.
  realtime::BroadcastMessageToUsersWithPermission(
      accounts::ConvertXYPermission(base::permission::kViewCategory, category),
      {.Cmd = base::SentCmd::ReloadingGroupTasks, .Body = boost::json::string(category)});
  workflows::ReloadCategoryGroups(category);
  logs::AddGroupTasksLog(1, {{"userId", sender.userId}, {"category", category}});
}

void HandleCheckingForCategoryGroupChanges(const Sender& sender, const boost::json::object&) {
  workflows::LookingForCategoryGroupChanges(sender.userId);
}

void HandleInstallPythonPackages(const Sender& sender, const boost::json::object& body) {
  workflows::InstallPythonPackages(sender.userId, text(body, "category"), text(body, "groupId"));
}

void HandleInstallGlobalPythonPackages(const Sender& sender, const boost::json::object&) {
  workflows::InstallGlobalPythonPackages(sender.userId);
}

}  // namespace hub
