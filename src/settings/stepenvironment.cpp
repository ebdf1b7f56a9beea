/*
 * Copies an environment list entry by entry for a child process, leaving out the entries whose
 * name is a listed secret that passthrough does not name.
 */
#include "settings/stepenvironment.hpp"

#include <algorithm>
#include <string_view>

namespace settings {

namespace {

// A new secret setting must be added here, or child processes receive it. Names are compared whole
// and with their letter case.
constexpr std::string_view kSecrets[] = {"MARIADB_PASSWORD", "MASTER_ACCOUNT_INITIAL_PASSWORD", "INVENTORY_TOKEN",
                                         "METRICS_TOKEN"};

bool isWithheld(std::string_view name, const std::vector<std::string>& passthrough) {
  return std::ranges::find(kSecrets, name) != std::end(kSecrets) &&
         std::ranges::find(passthrough, name) == passthrough.end();
}

}  // namespace

std::vector<std::string> StepEnvironment(const char* const* environment, const std::vector<std::string>& passthrough) {
  std::vector<std::string> entries;
  // A null list gives an empty result.
  for (const char* const* entry = environment; entry && *entry; ++entry) {
    std::string_view text = *entry;
    // For an entry without = find returns npos, so the whole text is taken as its name.
    if (!isWithheld(text.substr(0, text.find('=')), passthrough)) entries.emplace_back(text);
  }
  return entries;
}

}  // namespace settings
