#pragma once

#include <optional>
#include <stdexcept>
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
  // Whole seconds; unset (absent or empty) leaves the WebSocket endpoint's own default.
  std::optional<int> WsPingSeconds;
  std::optional<int> WsIdleSeconds;
};

// A setting whose value cannot be used; what() names the setting.
class InvalidSetting : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// True when the variable DOCKER is set to a non-empty value.
bool IsDockerMode();

// Chooses the source (environment alone in docker mode, else .env filling the environment
// without overriding it) and reads every setting. Throws InvalidSetting.
Settings Load();

// Decimal digits only, at least 1 and within int (exposed for tests).
std::optional<int> ParsePositiveInteger(std::string_view text);

// Parses .env text into key/value pairs in file order (exposed for tests).
struct EnvAssignment {
  std::string key;
  std::string value;
};
std::vector<EnvAssignment> ParseEnvFile(const std::string& text);

}  // namespace settings
