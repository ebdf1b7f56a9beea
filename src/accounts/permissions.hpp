#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace accounts {

// True when the user exists, is not deactivated and the user's role holds exactly this
// permission. Reads the database on every call, so a changed role governs the very next check.
bool HasPermission(const std::string& userId, const std::string& permission);

// HasPermission for a per-category permission template ("...XY...") and the category named
// in a request.
// The permissions granted to the role, in row order; empty (and logged) when they cannot be read.
std::vector<std::string> GetPermissionsByRoleId(const std::string& roleId);

bool HasXYPermission(const std::string& userId, std::string_view permissionTemplate, std::string_view category);

}  // namespace accounts
