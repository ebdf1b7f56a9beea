#pragma once

#include <vector>

#include "hub/command.hpp"

namespace hub {

// The dashboard commands of the accounts area: own profile, roles, users and API keys.
std::vector<Command> AccountCommands();

}  // namespace hub
