#pragma once

#include <cstddef>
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
  // Read and write limit of every statement, and how long a call waits for a free connection.
  unsigned TimeoutSeconds = 10;
};

// Four steps per hardware thread, at least four.
unsigned DefaultStepConcurrency();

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
  std::optional<size_t> MaxConnections;  // MAX_CONNECTIONS; unset: the HTTP server's default
  // Whole seconds; unset (absent or empty) leaves the WebSocket endpoint's own default.
  std::optional<int> WsPingSeconds;
  std::optional<int> WsIdleSeconds;
  // Seconds between SIGTERM and SIGKILL when a step is ended.
  unsigned StepStopGraceSeconds = 10;
  // Limit of a step whose task definition sets none; 0: no limit.
  unsigned StepTimeoutSeconds = 0;
  // Steps running at once, all group tasks together.
  unsigned StepConcurrency = DefaultStepConcurrency();
  unsigned PipTimeoutSeconds = 900;
  // Names of the server's secret variables that steps and pip3 still receive.
  std::vector<std::string> StepEnvironmentPassthrough;
  // The virtual environment steps and pip3 run in, created at start-up if missing; empty: none.
  std::string PythonVenv;
  // Whole days activity-log files and published step files are kept; 0: forever.
  unsigned LogRetentionDays = 0;
  unsigned PublishedFilesRetentionDays = 0;
  // The bearer token of GET /metrics; unset: the route does not exist.
  std::optional<std::string> MetricsToken;
};

// A setting whose value breaks its rule; the message names the setting and the rule.
struct InvalidSetting : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The value as a whole number from min to max (decimal digits only); InvalidSetting naming the
// setting otherwise.
unsigned long WholeNumberSetting(std::string_view key, std::string_view value, unsigned long min, unsigned long max);

// A token sent in a header: visible ASCII without spaces (33 to 126), at least 16 characters;
// InvalidSetting naming the setting otherwise.
std::string TokenSetting(std::string_view key, std::string_view value);

// The names of a comma-separated list, spaces around them and empty entries dropped; InvalidSetting
// naming the setting when one is not an environment variable name ([A-Za-z_][A-Za-z0-9_]*).
std::vector<std::string> VariableNamesSetting(std::string_view key, std::string_view value);

// True when the variable DOCKER is set to a non-empty value.
bool IsDockerMode();

// Chooses the source (environment alone in docker mode, else .env filling the environment
// without overriding it) and reads every setting. Throws InvalidSetting for a value that breaks
// its rule.
Settings Load();

// Parses .env text into key/value pairs in file order (exposed for tests).
struct EnvAssignment {
  std::string key;
  std::string value;
};
std::vector<EnvAssignment> ParseEnvFile(const std::string& text);

}  // namespace settings
