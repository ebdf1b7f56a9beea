#pragma once

#include <string>
#include <string_view>

namespace socketclients {

// True when the user exists, is not deactivated and the user's role holds exactly this
// permission. Reads the database on every call, so a changed role governs the very next check.
bool HasPermission(const std::string& userId, const std::string& permission);

// HasPermission for a per-category permission template ("...XY...") and the category named
// in a request.
bool HasXYPermission(const std::string& userId, std::string_view permissionTemplate,
                     std::string_view category);

}  // namespace socketclients
