#pragma once

#include <string>
#include <vector>

namespace settings {

// The "NAME=value" entries a step or pip3 is started with: the server's environment in its order,
// without the server's own secrets (MARIADB_PASSWORD, MASTER_ACCOUNT_INITIAL_PASSWORD,
// INVENTORY_TOKEN, METRICS_TOKEN) unless passthrough names them. environment is a null-terminated list like
// environ; .env values are in it too, as Load puts them there.
std::vector<std::string> StepEnvironment(const char* const* environment, const std::vector<std::string>& passthrough);

}  // namespace settings
