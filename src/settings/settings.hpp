#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace settings {

struct FolderPaths {
  std::string GroupTasksGroups;
  std::string GroupTasksRunningTasks;
  std::string LogsGroupTasks;
  std::string LogsSystem;
  std::string PublicStatic;
};

struct MariaDB {
  std::string Hostname;
  std::string Port;
  std::string Username;
  std::string Password;
  std::string DatabaseName;
  // Read and write limit of every statement, and how long a call waits for a free connection.
  unsigned TimeoutSeconds = 10;
};

struct Settings {
  bool Debug = false;
  bool ColorizedOutput = false;
  std::string Host;
  std::string Port;
  settings::FolderPaths FolderPaths;
  settings::MariaDB MariaDB;
  std::string LogLanguageGroupTasks;
  std::string LogLanguageSystem;
  std::string InventoryUrl;
  std::string InventoryToken;
  std::string MasterAccountInitialPassword;
  // Failed logins of one username from one address before it is locked out; 0: no limit.
  unsigned LoginFailureLimit = 10;
};

// True when the variable DOCKER is set to a non-empty value.
bool IsDockerMode();

// Chooses the source (environment alone in docker mode, else .env filling the environment
// without overriding it) and reads every setting.
Settings Load();

// The whole decimal number of a setting's text (digits only, no sign or spaces); nothing when it
// is not one or does not fit.
std::optional<unsigned> ParseCount(std::string_view text);

// Parses .env text into key/value pairs in file order (exposed for tests).
struct EnvAssignment {
  std::string key;
  std::string value;
};
std::vector<EnvAssignment> ParseEnvFile(const std::string& text);

}  // namespace settings
