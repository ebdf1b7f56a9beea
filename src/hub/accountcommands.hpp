#pragma once

#include <vector>

#include "accounts/allusers.hpp"
#include "accounts/apikeys.hpp"
#include "accounts/roles.hpp"
#include "accounts/userprofile.hpp"
#include "hub/command.hpp"

namespace hub {

// The dashboard commands of the accounts area: own profile, roles, users and API keys. The rows
// keep references to the objects.
std::vector<Command> AccountCommands(const accounts::Profile& profile, const accounts::RoleAdministration& roles,
                                     const accounts::UserAdministration& users, const accounts::ApiKeys& apiKeys);

}  // namespace hub
