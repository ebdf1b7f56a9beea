#include "workflows/pythonpackages.hpp"

#include <spdlog/spdlog.h>
#include <boost/json.hpp>

#include "accounts/systempermissions.hpp"
#include "base/globals.hpp"
#include "base/permissionids.hpp"
#include "logs/activitylog.hpp"
#include "platform/files/files.hpp"
#include "platform/process/process.hpp"
#include "realtime/delivery.hpp"
#include "settings/settings.hpp"

namespace workflows {

namespace {

constexpr std::string_view installTemplate = base::permission::kInstallGroupPythonPackages;
constexpr std::string_view globalInstallPermission = base::permission::kInstallGlobalPythonPackages;

struct Installation {
  bool succeeded = false;
  std::string text;  // pip's whole output on success, otherwise why it failed
};

// pip3 install -r file in the server's working directory. A file that is surely missing is not
// handed to pip3; when its existence cannot be told, pip3 runs and reports the problem itself.
Installation installRequirements(const std::string& requirementsFile) {
  if (files::Exists(requirementsFile) == files::Existence::Missing) return {false, "requirements.txt not found"};
  process::Result result = process::Run("pip3", {"install", "-r", requirementsFile}, ".");
  if (!result.error.empty()) return {false, result.error};
  if (result.exitCode != 0) return {false, "exit status " + std::to_string(result.exitCode)};
  return {true, std::move(result.output)};
}

}  // namespace

void InstallPythonPackages(const std::string& userId, const std::string& category, const std::string& groupId) {
  // The id becomes part of a path: anything but a folder name ignores the request as a whole.
  if (!files::IsSingleName(groupId)) {
    spdlog::debug("Ignored a package installation with a group id that is not a single name");
    return;
  }
  logs::AddGroupTasksLog(10, {{"userId", userId}, {"category", category}, {"groupId", groupId}});
  const std::string audience = accounts::ConvertXYPermission(installTemplate, category);
  const boost::json::object body{{"Category", category}, {"GroupId", groupId}};
  realtime::BroadcastMessageToUsersWithPermission(audience,
                                                  {.Cmd = base::SentCmd::InstallingPythonPackages, .Body = body});

  Installation installation =
      installRequirements(settings::Cfg.FolderPaths.GroupTasksGroups + groupId + "/requirements.txt");
  if (!installation.succeeded) {
    logs::AddGroupTasksLog(11, {{"category", category}, {"groupId", groupId}, {"error", installation.text}});
    realtime::BroadcastMessageToUsersWithPermission(
        audience, {.Cmd = base::SentCmd::InstallingPythonPackagesFailed, .Body = body});
    return;
  }
  logs::AddGroupTasksLog(12, {{"category", category}, {"groupId", groupId}, {"log", installation.text}});
  realtime::BroadcastMessageToUsersWithPermission(
      audience, {.Cmd = base::SentCmd::InstallingPythonPackagesFinished, .Body = body});
}

void InstallGlobalPythonPackages(const std::string& userId) {
  const std::string audience(globalInstallPermission);
  logs::AddGroupTasksLog(13, {{"userId", userId}});
  realtime::BroadcastMessageToUsersWithPermission(
      audience, {.Cmd = base::SentCmd::InstallingGlobalPythonPackages, .Body = nullptr});

  Installation installation = installRequirements(settings::Cfg.FolderPaths.GroupTasksGroups + "requirements.txt");
  if (!installation.succeeded) {
    logs::AddGroupTasksLog(14, {{"error", installation.text}});
    realtime::BroadcastMessageToUsersWithPermission(
        audience, {.Cmd = base::SentCmd::InstallingGlobalPythonPackagesFailed, .Body = nullptr});
    return;
  }
  logs::AddGroupTasksLog(15, {{"log", installation.text}});
  realtime::BroadcastMessageToUsersWithPermission(
      audience, {.Cmd = base::SentCmd::InstallingGlobalPythonPackagesFinished, .Body = nullptr});
}

}  // namespace workflows
