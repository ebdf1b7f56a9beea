/*
 * Decides whether a user may do something, in two reads: the user's role, then that role's entry
 * for the permission. Whatever cannot be read or found counts as a refusal.
 */
#include "socketclients/permissions.hpp"

#include "modules/database/database.hpp"
#include "modules/systempermissions/systempermissions.hpp"

namespace socketclients {

bool HasPermission(const std::string& userId, const std::string& permission) {
  auto user = database::DB.Query("SELECT role_id, deactivated FROM users WHERE id = ? LIMIT 1", {userId});
  // The rows test must come before rows[0]. Column numbers follow the SELECT: 0 is role_id, 1 is
  // deactivated, so reordering its columns means changing them here too.
  if (!user.ok() || user.rows.empty() || user.rows[0].Bool(1)) return false;
  // The column collation ignores letter case; permissions are compared byte for byte.
  auto granted = database::DB.Query(
      "SELECT permission_id FROM role_permissions WHERE role_id = ? AND permission_id = ?",
      {user.rows[0].Text(0), permission});
  if (!granted.ok()) return false;
  for (const auto& row : granted.rows)
    if (row.Text(0) == permission) return true;
  return false;
}

bool HasXYPermission(const std::string& userId, std::string_view permissionTemplate,
                     std::string_view category) {
  // The template is filled in first, so the category takes part in the exact comparison.
  return HasPermission(userId, systempermissions::ConvertXYPermission(permissionTemplate, category));
}

}  // namespace socketclients
