#include "settings/settings.hpp"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace settings {

namespace {

std::string env(const char* key) {
  const char* value = std::getenv(key);
  return value ? std::string(value) : std::string();
}

bool envBool(const char* key) { return env(key) == "true"; }

// An unset or empty variable keeps the default; any other value must be a count of at least
// `minimum`, or start-up ends naming the setting (the console log does not exist yet).
void envCount(const char* key, unsigned minimum, unsigned& value) {
  const std::string text = env(key);
  if (text.empty()) return;
  std::optional<unsigned> parsed = ParseCount(text);
  if (!parsed || *parsed < minimum) {
    std::fprintf(stderr, "Invalid %s \"%s\": a whole number of at least %u is required\n", key, text.c_str(), minimum);
    std::exit(1);
  }
  value = *parsed;
}

// Fills the environment from .env without overriding what is already set.
void loadEnvFile() {
  std::ifstream file(".env", std::ios::binary);
  if (!file) return;
  std::stringstream text;
  text << file.rdbuf();
  for (const auto& [key, value] : ParseEnvFile(text.str())) setenv(key.c_str(), value.c_str(), 0);
}

std::string trim(std::string_view s) {
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(" \t\r");
  return std::string(s.substr(b, e - b + 1));
}

}  // namespace

std::optional<unsigned> ParseCount(std::string_view text) {
  unsigned value = 0;
  const char* end = text.data() + text.size();
  auto [parsed, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || parsed != end) return std::nullopt;
  return value;
}

std::vector<EnvAssignment> ParseEnvFile(const std::string& text) {
  std::vector<EnvAssignment> out;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::string stripped = trim(line);
    if (stripped.empty() || stripped[0] == '#') continue;
    if (stripped.rfind("export ", 0) == 0) stripped = trim(stripped.substr(7));
    size_t eq = stripped.find('=');
    if (eq == std::string::npos || eq == 0) continue;
    std::string key = trim(stripped.substr(0, eq));
    std::string value = trim(stripped.substr(eq + 1));
    // A value wrapped in matching quotes loses them; everything else is taken as written.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    out.push_back({std::move(key), std::move(value)});
  }
  return out;
}

bool IsDockerMode() { return !env("DOCKER").empty(); }

Settings Load() {
  if (IsDockerMode()) {
    std::puts("Load env from system");
  } else {
    std::puts("Load env from file");
    loadEnvFile();
  }
  std::fflush(stdout);

  Settings loaded;
  loaded.Debug = envBool("DEBUG");
  loaded.ColorizedOutput = envBool("COLORIZED_OUTPUT");
  loaded.Host = env("HOST");
  loaded.Port = env("PORT");
  loaded.FolderPaths.GroupTasksGroups = env("FOLDER_GROUPTASKS_GROUPS");
  loaded.FolderPaths.GroupTasksRunningTasks = env("FOLDER_GROUPTASKS_RUNNINGTASKS");
  loaded.FolderPaths.LogsGroupTasks = env("FOLDER_LOGS_GROUPTASKS");
  loaded.FolderPaths.LogsSystem = env("FOLDER_LOGS_SYSTEM");
  loaded.FolderPaths.PublicStatic = env("FOLDER_PUBLIC_STATIC");
  loaded.MariaDB.Hostname = env("MARIADB_HOSTNAME");
  loaded.MariaDB.Port = env("MARIADB_PORT");
  loaded.MariaDB.Username = env("MARIADB_USERNAME");
  loaded.MariaDB.Password = env("MARIADB_PASSWORD");
  loaded.MariaDB.DatabaseName = env("MARIADB_DATABASE_NAME");
  loaded.LogLanguageGroupTasks = env("LOG_LANGUAGE_GROUPTASKS");
  loaded.LogLanguageSystem = env("LOG_LANGUAGE_SYSTEM");
  loaded.InventoryUrl = env("INVENTORY_URL");
  loaded.InventoryToken = env("INVENTORY_TOKEN");
  loaded.MasterAccountInitialPassword = env("MASTER_ACCOUNT_INITIAL_PASSWORD");
  envCount("MARIADB_TIMEOUT_SECONDS", 1, loaded.MariaDB.TimeoutSeconds);
  envCount("LOGIN_FAILURE_LIMIT", 0, loaded.LoginFailureLimit);
  return loaded;
}

}  // namespace settings
