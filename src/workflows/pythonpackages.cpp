/*
 * Runs pip3 for one group's requirements or the shared ones and reports each installation twice:
 * to the activity log and, as a message, to the users holding the matching permission. Both public
 * methods follow the same path: announce the start, block in installRequirements, then report
 * either the failure or the success. The reason for a failure and pip3's output go into the log
 * entry, while the messages say only which installation started or ended and how.
 */
#include "workflows/pythonpackages.hpp"

#include <spdlog/spdlog.h>
#include <boost/json.hpp>

#include "accounts/systempermissions.hpp"
#include "base/globals.hpp"
#include "base/permissionids.hpp"
#include "platform/files/files.hpp"
#include "platform/process/process.hpp"

namespace workflows {

namespace {

constexpr std::string_view installTemplate = base::permission::kInstallGroupPythonPackages;
constexpr std::string_view globalInstallPermission = base::permission::kInstallGlobalPythonPackages;

}  // namespace

// pip3 install -r file in the server's working directory. A file that is surely missing is not
// handed to pip3; when its existence cannot be told, pip3 runs and reports the problem itself.
PythonPackages::Installation PythonPackages::installRequirements(const std::string& requirementsFile) const {
  // The path may be relative: pip3 gets the server's own working directory, so this check and pip3
  // resolve it alike.
  if (files::Exists(requirementsFile) == files::Existence::Missing) return {false, "requirements.txt not found", ""};
  // Both kinds of installation share stopper_, so Stop reaches whichever of them is running.
  process::Result result = process::Run({.program = options_.pip,
                                         .args = {"install", "-r", requirementsFile},
                                         .workdir = ".",
                                         .environment = options_.environment,
                                         .timeLimit = options_.timeLimit,
                                         .grace = options_.grace},
                                        &stopper_);
  // Tested before the other failures because this is the one failure that keeps the output: it
  // shows how far pip3 came. With the default limit the text reads "pip3 did not finish within 900
  // seconds".
  if (result.timedOut) {
    return {false, "pip3 did not finish within " + std::to_string(options_.timeLimit.count()) + " seconds",
            std::move(result.output)};
  }
  if (!result.error.empty()) return {false, result.error, ""};
  // An exit code of 1 gives the text "exit status 1"; the output is left out of the result here.
  if (result.exitCode != 0) return {false, "exit status " + std::to_string(result.exitCode), ""};
  return {true, std::move(result.output), ""};
}

// The error, and the output so far of a pip3 its time limit ended.
std::vector<records::LogData> PythonPackages::failureData(std::vector<records::LogData> data,
                                                          const Installation& failed) {
  data.push_back({"error", failed.text});
  // The "log" field is added just when there is output, so an entry without it had none to show.
  if (!failed.output.empty()) data.push_back({"log", failed.output});
  return data;
}

void PythonPackages::InstallGroup(const std::string& userId, const std::string& category,
                                  const std::string& groupId) const {
  // The id becomes part of a path: anything but a folder name ignores the request as a whole.
  if (!files::IsSingleName(groupId)) {
    spdlog::debug("Ignored a package installation with a group id that is not a single name");
    return;
  }
  activityLog_.Add(logs::GroupTasksEntry::GroupPackagesInstalling,
                   {{"userId", userId}, {"category", category}, {"groupId", groupId}});
  // Computed once, so the messages about the start and the end go to holders of the same
  // permission.
  const std::string audience = accounts::ConvertXYPermission(installTemplate, category);
  const boost::json::object body{{"Category", category}, {"GroupId", groupId}};
  delivery_.BroadcastMessageToUsersWithPermission(audience,
                                                  {.Cmd = base::SentCmd::InstallingPythonPackages, .Body = body});

  // The parts are joined as they stand, so GroupTasksGroups has to end with a slash. The call
  // returns when pip3 has ended, and the start message has to be handed over before it.
  Installation installation = installRequirements(folders_.GroupTasksGroups + groupId + "/requirements.txt");
  if (!installation.succeeded) {
    activityLog_.Add(logs::GroupTasksEntry::GroupPackagesFailed,
                     failureData({{"category", category}, {"groupId", groupId}}, installation));
    delivery_.BroadcastMessageToUsersWithPermission(
        audience, {.Cmd = base::SentCmd::InstallingPythonPackagesFailed, .Body = body});
    return;
  }
  activityLog_.Add(logs::GroupTasksEntry::GroupPackagesInstalled,
                   {{"category", category}, {"groupId", groupId}, {"log", installation.text}});
  delivery_.BroadcastMessageToUsersWithPermission(
      audience, {.Cmd = base::SentCmd::InstallingPythonPackagesFinished, .Body = body});
}

void PythonPackages::InstallGlobal(const std::string& userId) const {
  const std::string audience(globalInstallPermission);
  activityLog_.Add(logs::GroupTasksEntry::GlobalPackagesInstalling, {{"userId", userId}});
  // There is no category or group to name, so the body is null and the command alone carries the
  // meaning.
  delivery_.BroadcastMessageToUsersWithPermission(
      audience, {.Cmd = base::SentCmd::InstallingGlobalPythonPackages, .Body = nullptr});

  Installation installation = installRequirements(folders_.GroupTasksGroups + "requirements.txt");
  if (!installation.succeeded) {
    // No fields identify the installation here; the entry holds the error and, after a timeout,
    // the output.
    activityLog_.Add(logs::GroupTasksEntry::GlobalPackagesFailed, failureData({}, installation));
    delivery_.BroadcastMessageToUsersWithPermission(
        audience, {.Cmd = base::SentCmd::InstallingGlobalPythonPackagesFailed, .Body = nullptr});
    return;
  }
  activityLog_.Add(logs::GroupTasksEntry::GlobalPackagesInstalled, {{"log", installation.text}});
  delivery_.BroadcastMessageToUsersWithPermission(
      audience, {.Cmd = base::SentCmd::InstallingGlobalPythonPackagesFinished, .Body = nullptr});
}

}  // namespace workflows
