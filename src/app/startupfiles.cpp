/*
 * Puts on disk what the server needs before it runs: the settings template, the folders, the
 * catalogue files and the swagger copy. Outside the swagger step, a path is created only when the
 * check answers Missing, so existing content stays and an unclear answer changes nothing. Failing
 * to write .env or the swagger files goes to logs::Fatal, while a failed folder or catalogue is
 * logged and the loop moves on to the next.
 */
#include "app/startupfiles.hpp"

#include <spdlog/spdlog.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/openapidocument.hpp"
#include "logs/catalogues.hpp"
#include "logs/console.hpp"
#include "platform/files/files.hpp"

namespace app {

namespace {

// The adjacent literals join into one text, so each line carries its own \n. The last one has
// none: an entry added below it needs a \n put there first, or the two run together.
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

// Flat copy of a folder's entries; a sub-folder among them fails its copy.
files::Status copyDir(const std::string& source, const std::string& destination) {
  // Made before the source is listed, so the destination exists even when there is nothing to
  // copy, and openapi.yaml can still be written into it.
  if (auto made = files::MakeFolders(destination, 0755); !made.ok()) return made;
  std::vector<std::string> names;
  files::ListFolder(source, names);  // a missing source folder copies nothing
  // The first failure ends the copy; files already copied stay in place.
  for (const auto& name : names)
    if (auto copied = files::CopyFile(source + "/" + name, destination + "/" + name); !copied.ok()) return copied;
  return {};
}

}  // namespace

void PrintLine(const char* line) {
  std::puts(line);
  // Standard output is buffered in full when it goes to a pipe or a file, so without the flush the
  // line could appear much later.
  std::fflush(stdout);
}

void CreateEnvConfigFileIfNotExists() {
  if (settings::IsDockerMode()) return;
  if (files::Exists(".env") != files::Existence::Missing) return;
  if (auto status = files::WriteFile(".env", kEnvTemplate, 0644); !status.ok())
    logs::Fatal("Failed to create .env file, err: " + status.error);
  PrintLine("Config .env was created. Please configure and start the server again.");
  // The fresh template is not used for this run. std::exit does not unwind the stack, so local
  // objects of the callers are not destroyed.
  std::exit(1);
}

void CopySwaggerFolder(const settings::FolderPaths& paths) {
  // Plain joining: "./public/" gives "./public/swagger/", but a value without the closing slash
  // would give "./publicswagger/".
  const std::string destination = paths.PublicStatic + "swagger/";
  if (auto status = copyDir("swagger", destination); !status.ok())
    logs::Fatal("Failed to copy swagger folder: " + status.error);
  // Written after the copy, so the description of this very server wins over a copied one.
  if (auto status = files::WriteFile(destination + "openapi.yaml", OpenApiDocument(), 0644); !status.ok())
    logs::Fatal("Failed to write the OpenAPI document: " + status.error);
  spdlog::debug("Copied swagger folder to {}", destination);
}

void CreateServerDirectoriesIfNotExists(const settings::FolderPaths& paths) {
  // The braced list holds its own strings, including the joined ones, until the loop ends, so the
  // reference stays valid.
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

void CreateLogLanguageFilesIfNotExist(const settings::Settings& settings) {
  for (const std::string& file : {settings.LogLanguageGroupTasks, settings.LogLanguageSystem}) {
    // If both settings name one file, the first pass writes it and the second finds it there.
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

}  // namespace app
