// Process entry: prepares everything in a fixed order on the main thread, then serves HTTP until
// the process is killed.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "accounts/permissions.hpp"
#include "accounts/processaccounts.hpp"
#include "accounts/systempermissions.hpp"
#include "base/clock.hpp"
#include "devices/processdevices.hpp"
#include "hub/commandtable.hpp"
#include "hub/hub.hpp"
#include "hub/snapshot.hpp"
#include "logs/activitylog.hpp"
#include "logs/catalogues.hpp"
#include "logs/console.hpp"
#include "platform/files/files.hpp"
#include "realtime/delivery.hpp"
#include "realtime/presence.hpp"
#include "realtime/registry.hpp"
#include "routes/router.hpp"
#include "settings/settings.hpp"
#include "store/database.hpp"
#include "store/usersrepository.hpp"
#include "workflows/categorygroup.hpp"
#include "workflows/definitions.hpp"
#include "workflows/steplocks.hpp"
#include "workflows/stepsnapshot.hpp"
#include "workflows/workflows.hpp"
#include "wsserver/server.hpp"

namespace {

void printLine(const char* line) {
  std::puts(line);
  std::fflush(stdout);
}

constexpr std::string_view kEnvTemplate =
    "DEBUG=false\n"
    "COLORIZED_OUTPUT=true\n"
    "HOST=127.0.0.1\n"
    "PORT=8080\n"
    "\n"
    "# Folder paths\n"
    "FOLDER_GROUPTASKS_GROUPS=./groupTasks/groups/\n"
    "FOLDER_GROUPTASKS_RUNNINGTASKS=./groupTasks/runningTasks/\n"
    "\n"
    "FOLDER_LOGS_GROUPTASKS=./logs/grouptasks/\n"
    "FOLDER_LOGS_SYSTEM=./logs/system/\n"
    "\n"
    "FOLDER_PUBLIC_STATIC=./public/\n"
    "\n"
    "# Log language configurations\n"
    "LOG_LANGUAGE_GROUPTASKS=./grouptasks_lang_log_messages.json\n"
    "LOG_LANGUAGE_SYSTEM=./system_lang_log_messages.json\n"
    "\n"
    "# MariaDB\n"
    "MARIADB_HOSTNAME=127.0.0.1\n"
    "MARIADB_PORT=3306\n"
    "MARIADB_USERNAME=db_user\n"
    "MARIADB_PASSWORD=pw_changeme\n"
    "MARIADB_DATABASE_NAME=db_database_name";

// On a first start outside docker mode: writes the settings template and stops, so that the
// operator fills it in.
void createEnvConfigFileIfNotExists() {
  if (settings::IsDockerMode()) return;
  if (files::Exists(".env") != files::Existence::Missing) return;
  if (auto status = files::WriteFile(".env", kEnvTemplate, 0644); !status.ok())
    logs::Fatal("Failed to create .env file, err: " + status.error);
  printLine("Config .env was created. Please configure and start the server again.");
  std::exit(1);
}

// Flat copy of a folder's entries; a sub-folder among them fails its copy.
files::Status copyDir(const std::string& source, const std::string& destination) {
  if (auto made = files::MakeFolders(destination, 0755); !made.ok()) return made;
  std::vector<std::string> names;
  files::ListFolder(source, names);  // a missing source folder copies nothing
  for (const auto& name : names)
    if (auto copied = files::CopyFile(source + "/" + name, destination + "/" + name); !copied.ok()) return copied;
  return {};
}

void copySwaggerFolder() {
  const std::string destination = settings::Cfg.FolderPaths.PublicStatic + "swagger/";
  if (auto status = copyDir("swagger", destination); !status.ok())
    logs::Fatal("Failed to copy swagger folder: " + status.error);
  spdlog::debug("Copied swagger folder to {}", destination);
}

void createServerDirectoriesIfNotExists() {
  const auto& paths = settings::Cfg.FolderPaths;
  for (const std::string& folder :
       {paths.GroupTasksGroups, paths.GroupTasksRunningTasks, paths.LogsGroupTasks, paths.LogsSystem,
        paths.PublicStatic + "avatars/", paths.PublicStatic + "grouptasks/", paths.PublicStatic + "sounds/"}) {
    if (files::Exists(folder) != files::Existence::Missing) continue;
    if (auto status = files::MakeFolders(folder, 0777); status.ok())
      spdlog::info("Created server directory: {}", folder);
    else
      spdlog::error("Failed to create server directory: {}", status.error);
  }
}

void createLogLanguageFilesIfNotExist() {
  for (const std::string& file : {settings::Cfg.LogLanguageGroupTasks, settings::Cfg.LogLanguageSystem}) {
    if (files::Exists(file) != files::Existence::Missing) continue;
    auto status = files::WriteFile(file, logs::DefaultLanguageLogMessagesFile(), 0666);
    if (!status.opened)
      spdlog::error("Failed to create log language file {}", status.error);
    else if (!status.ok())
      spdlog::error("Failed to write default language log messages into file {}", file);
    else
      spdlog::info("Create log language file {}", file);
  }
}

void prepare() {
  printLine("Server is starting...");
  createEnvConfigFileIfNotExists();
  settings::Cfg = settings::Load();
  logs::InitLogger();
  if (settings::IsDockerMode()) {
    printLine("Waiting for mariadb docker");
    std::this_thread::sleep_for(std::chrono::seconds(10));
    copySwaggerFolder();
  }
  createServerDirectoriesIfNotExists();
  createLogLanguageFilesIfNotExist();
  logs::InitLanguageLogMessages();
  workflows::InitLoadCategoryGroups();
  store::InitDatabase();
  std::vector<std::string> categories;
  for (const auto& categoryGroup : workflows::GetCategoryGroups()) categories.push_back(categoryGroup.Category);
  accounts::ProcessPermissionCatalogue().CreateMasterRoleIfNotExist(categories,
                                                                    settings::Cfg.MasterAccountInitialPassword);
}

hub::PermissionCheck permissionCheck(const accounts::Permissions& permissions) {
  return {
      .has = [&permissions](const std::string& userId,
                            const std::string& permission) { return permissions.HasPermission(userId, permission); },
      .hasXY =
          [&permissions](const std::string& userId, std::string_view permissionTemplate, std::string_view category) {
            return permissions.HasXYPermission(userId, permissionTemplate, category);
          }};
}

}  // namespace

int main() {
  prepare();
  workflows::Workflows& groupTasks = workflows::ProcessWorkflows();
  groupTasks.runner.Start();

  http::Router router;
  const auto& account = accounts::ProcessAccounts();
  const auto& device = devices::ProcessDevices();
  const base::SystemClock clock;
  const logs::ActivityLog activityLog = logs::ProcessActivityLog();
  routes::SetupRoutes(router, {.users = account.users,
                               .scanners = account.scanners,
                               .apiKeys = account.apiKeys,
                               .equipment = device.equipment,
                               .delivery = realtime::ProcessDelivery(),
                               .presence = realtime::ProcessPresence(),
                               .permissions = accounts::ProcessPermissions(),
                               .inventory = device.inventory,
                               .log = activityLog,
                               .clock = clock,
                               .avatarFolder = settings::Cfg.FolderPaths.PublicStatic + "avatars/"});
  http::ServerOptions options;
  options.host = settings::Cfg.Host;
  options.port = settings::Cfg.Port;
  options.requestLog = settings::Cfg.Debug;
  options.publicFolder = settings::Cfg.FolderPaths.PublicStatic;
  store::UsersRepository users(store::DB);
  hub::Hub hub(
      realtime::ProcessRegistry(), users, realtime::ProcessPresence(), realtime::ProcessDelivery(),
      [](const std::string& userId) { return hub::ProcessSnapshot().Build(userId); }, hub::ProcessCommandTable(),
      permissionCheck(accounts::ProcessPermissions()), activityLog, clock);
  hub.Start();
  options.upgrade = wsserver::WebSocketServer(hub, users);
  http::Server server(std::move(options), std::move(router));
  workflows::StepLockTicker stepLockTicker(server, groupTasks.stepLocks, groupTasks.delivery, groupTasks.clock);
  stepLockTicker.Start();
  if (std::string error = server.Start(); !error.empty()) {
    spdlog::error("Failed to listen on {}:{}: {}", settings::Cfg.Host, settings::Cfg.Port, error);
    return 1;
  }
  // With PORT=0 this line is the only place that tells which port was taken.
  spdlog::info("Listening on {}:{}", settings::Cfg.Host, server.Port());
  server.Wait();
  stepLockTicker.Stop();
  groupTasks.runner.Stop();
  return 0;
}
