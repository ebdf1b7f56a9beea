#pragma once

#include "settings/settings.hpp"

// The files and folders the server lays out in its working folder at every start.
namespace app {

// A line on standard output at once, for the start-up steps before the console log exists.
void PrintLine(const char* line);

// Outside docker mode, on a first start: writes the settings template to .env and ends the
// process with status 1, so that the operator fills it in.
void CreateEnvConfigFileIfNotExists();

// In docker mode: a flat copy of ./swagger into the public folder, with the server's own
// openapi.yaml beside it; ends start-up when either fails.
void CopySwaggerFolder(const settings::FolderPaths& paths);

// The configured folders and the public sub-folders, each logged when it had to be created.
void CreateServerDirectoriesIfNotExists(const settings::FolderPaths& paths);

// The default catalogue in place of every missing catalogue file.
void CreateLogLanguageFilesIfNotExist(const settings::Settings& settings);

}  // namespace app
