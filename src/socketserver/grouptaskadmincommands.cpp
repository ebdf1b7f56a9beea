/*
 * Carries out the group-task administration commands by passing them to the grouptasks module with
 * the sender's user id, the body's category or its group. The handlers take the body fields as
 * already checked by the command's row, so they have to be reached through the command table.
 * Reloading also notifies viewers beforehand and writes an activity log entry afterwards.
 */
#include "socketserver/grouptaskadmincommands.hpp"

#include "modules/grouptasks/changedetection.hpp"
#include "modules/grouptasks/pythonpackages.hpp"
#include "modules/grouptasks/reload.hpp"
#include "modules/logger/activitylog.hpp"
#include "modules/systempermissions/systempermissions.hpp"
#include "modules/utils/globals.hpp"
#include "socketclients/delivery.hpp"

namespace socketserver {

namespace {

std::string text(const boost::json::object& body, std::string_view key) {
  return std::string(body.at(key).get_string());
}

}  // namespace

void HandleReloadGroupTasks(const Sender& sender, const boost::json::object& body) {
  const std::string category = text(body, "category");
  // Those who see the category learn first that its groups are about to change.
  socketclients::BroadcastMessageToUsersWithPermission(
      systempermissions::ConvertXYPermission("group_tasks.overview.XY.view", category),
      {.Cmd = utils::SentCmdReloadingGroupTasks, .Body = boost::json::string(category)});
  grouptasks::ReloadCategoryGroups(category);
  // Added only once the reload call has returned; if that throws, the exception leaves the handler
  // and no entry is written.
  logger::AddGroupTasksLog(1, {{"userId", sender.userId}, {"category", category}});
}

void HandleCheckingForCategoryGroupChanges(const Sender& sender, const boost::json::object&) {
  grouptasks::LookingForCategoryGroupChanges(sender.userId);
}

void HandleInstallPythonPackages(const Sender& sender, const boost::json::object& body) {
  grouptasks::InstallPythonPackages(sender.userId, text(body, "category"), text(body, "groupId"));
}

void HandleInstallGlobalPythonPackages(const Sender& sender, const boost::json::object&) {
  grouptasks::InstallGlobalPythonPackages(sender.userId);
}

}  // namespace socketserver
