/*
 * Turns environment variables, topped up from a .env file outside docker mode, into one Settings
 * value. Load first settles the source, because the setting reads that follow all go through
 * getenv and see only what is in the environment by then. Plain text settings are copied as they
 * stand, while numbers, the name list and the metrics token pass through checkers that throw
 * InvalidSetting, so the first bad value ends the load and no half-filled Settings gets out. The
 * checkers and the .env parser work on text alone and do not touch the environment.
 */
#include "settings/settings.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <thread>

namespace settings {

namespace {

// An absent variable and an empty one look alike to callers: both give an empty string. The null
// test is needed because a std::string must not be built from the null pointer getenv returns for
// an absent name.
std::string env(const char* key) {
  const char* value = std::getenv(key);
  return value ? std::string(value) : std::string();
}

// Only the exact text counts: "TRUE", "1" or "yes" leave the flag false and raise no error.
bool envBool(const char* key) { return env(key) == "true"; }

// An unset or empty variable keeps the default; any other value must be a whole number from
// min to max (InvalidSetting naming the setting otherwise).
template <class Number>
void envNumber(const char* key, unsigned long min, unsigned long max, Number& value) {
  // The cast loses nothing as long as max fits the field, which is up to the caller. For an
  // optional field Number is the optional itself, so the cast also gives it a value.
  if (const std::string text = env(key); !text.empty())
    value = static_cast<Number>(WholeNumberSetting(key, text, min, max));
}

// Fills the environment from .env without overriding what is already set.
void loadEnvFile() {
  std::ifstream file(".env", std::ios::binary);
  // A missing .env is no error; the environment is then used as it is.
  if (!file) return;
  std::stringstream text;
  text << file.rdbuf();
  // The last argument 0 makes setenv keep an existing value, even an empty one. So for a name that
  // stands twice in the file the first line wins. setenv must not run while another thread reads
  // the environment.
  for (const auto& [key, value] : ParseEnvFile(text.str())) setenv(key.c_str(), value.c_str(), 0);
}

bool isNameStart(char c) { return c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool isNamePart(char c) { return isNameStart(c) || (c >= '0' && c <= '9'); }

// Dropping \r as well lets files with Windows line ends parse the same.
std::string trim(std::string_view s) {
  size_t b = s.find_first_not_of(" \t\r");
  // Blank text has to leave here, as substr would throw for a start of npos.
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(" \t\r");
  return std::string(s.substr(b, e - b + 1));
}

}  // namespace

std::vector<EnvAssignment> ParseEnvFile(const std::string& text) {
  std::vector<EnvAssignment> out;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::string stripped = trim(line);
    // A # starts a comment only at the beginning of a line; after a value it is part of the value.
    if (stripped.empty() || stripped[0] == '#') continue;
    // The second trim takes extra spaces after the word, so "export   A=1" gives the name A.
    if (stripped.rfind("export ", 0) == 0) stripped = trim(stripped.substr(7));
    // The first = splits the line, so "A=b=c" gives A the value "b=c". A line without one, or with
    // nothing before it, is skipped silently.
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

unsigned long WholeNumberSetting(std::string_view key, std::string_view value, unsigned long min, unsigned long max) {
  unsigned long number = 0;
  auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
  // from_chars stops at the first character that is no digit, so "80x" yields 80 without an error
  // and only the end test refuses it. A sign or a leading space fails at once, and a number too
  // large for unsigned long comes back as an error.
  if (value.empty() || error != std::errc() || end != value.data() + value.size() || number < min || number > max) {
    throw InvalidSetting(std::string(key) + " must be an integer from " + std::to_string(min) + " to " +
                         std::to_string(max) + ", not \"" + std::string(value) + "\"");
  }
  return number;
}

// hardware_concurrency may return 0 when the count is unknown; the result is then 4. With 8
// threads it is 32.
unsigned DefaultStepConcurrency() { return std::max(4u, 4 * std::thread::hardware_concurrency()); }

std::string TokenSetting(std::string_view key, std::string_view value) {
  constexpr size_t kMinLength = 16;
  // Bytes above 126 fail whether char is signed or not: as negative numbers they miss the first
  // test, as positive ones the second. The message does not repeat the token, so it cannot end up
  // in a log that way.
  if (value.size() < kMinLength ||
      !std::all_of(value.begin(), value.end(), [](char c) { return c > ' ' && c < 127; })) {
    throw InvalidSetting(std::string(key) + " must be at least " + std::to_string(kMinLength) +
                         " visible ASCII characters without spaces");
  }
  return std::string(value);
}

std::vector<std::string> VariableNamesSetting(std::string_view key, std::string_view value) {
  std::vector<std::string> names;
  std::istringstream entries{std::string(value)};
  for (std::string entry; std::getline(entries, entry, ',');) {
    std::string name = trim(entry);
    // Skipped before front() is called below, which needs a non-empty name. "A, ,B," gives A and
    // B, and empty text gives an empty list.
    if (name.empty()) continue;
    if (!isNameStart(name.front()) || !std::all_of(name.begin(), name.end(), isNamePart)) {
      throw InvalidSetting(std::string(key) + " must list variable names ([A-Za-z_][A-Za-z0-9_]*) separated by " +
                           "commas; \"" + name + "\" is not one");
    }
    names.push_back(std::move(name));
  }
  return names;
}

// The value itself does not matter: DOCKER=false turns the mode on too.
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
  // Called for its check only; the port stays text as written. Unlike the envNumber settings, an
  // unset or empty PORT is refused.
  WholeNumberSetting("PORT", loaded.Port, 0, 65535);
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
  // The upper limits match the field types, so that the cast in envNumber cannot wrap a large
  // value into a small one.
  constexpr unsigned long kAnyCount = std::numeric_limits<unsigned>::max();
  envNumber("MARIADB_TIMEOUT_SECONDS", 1, kAnyCount, loaded.MariaDB.TimeoutSeconds);
  envNumber("LOGIN_FAILURE_LIMIT", 0, kAnyCount, loaded.LoginFailureLimit);
  envNumber("MAX_CONNECTIONS", 1, 1'000'000, loaded.MaxConnections);
  constexpr unsigned long kAnySeconds = std::numeric_limits<int>::max();
  envNumber("WS_PING_SECONDS", 1, kAnySeconds, loaded.WsPingSeconds);
  envNumber("WS_IDLE_SECONDS", 1, kAnySeconds, loaded.WsIdleSeconds);
  envNumber("STEP_STOP_GRACE_SECONDS", 0, 3600, loaded.StepStopGraceSeconds);
  envNumber("STEP_TIMEOUT_SECONDS", 0, kAnySeconds, loaded.StepTimeoutSeconds);
  envNumber("STEP_CONCURRENCY", 1, 100'000, loaded.StepConcurrency);
  envNumber("PIP_TIMEOUT_SECONDS", 1, kAnySeconds, loaded.PipTimeoutSeconds);
  loaded.StepEnvironmentPassthrough =
      VariableNamesSetting("STEP_ENVIRONMENT_PASSTHROUGH", env("STEP_ENVIRONMENT_PASSTHROUGH"));
  loaded.PythonVenv = env("PYTHON_VENV");
  constexpr unsigned long kAnyDays = 100'000;  // far beyond any use, and no overflow as a duration
  envNumber("LOG_RETENTION_DAYS", 0, kAnyDays, loaded.LogRetentionDays);
  envNumber("PUBLISHED_FILES_RETENTION_DAYS", 0, kAnyDays, loaded.PublishedFilesRetentionDays);
  // Emptiness is tested first because TokenSetting refuses anything shorter than 16 characters,
  // which would make the token mandatory.
  if (const std::string token = env("METRICS_TOKEN"); !token.empty()) {
    loaded.MetricsToken = TokenSetting("METRICS_TOKEN", token);
  }
  return loaded;
}

}  // namespace settings
