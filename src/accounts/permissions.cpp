#include "accounts/permissions.hpp"

#include <spdlog/spdlog.h>

#include "accounts/systempermissions.hpp"
#include "store/database.hpp"

namespace accounts {

bool HasPermission(const std::string& userId, const std::string& permission) {
  auto user = store::DB.Query("SELECT role_id, deactivated FROM users WHERE id = ? LIMIT 1", {userId});
  if (!user.ok() || user.rows.empty() || user.rows[0].Bool(1)) return false;
  // The column collation ignores letter case; permissions are compared byte for byte.
  auto granted = store::DB.Query("SELECT permission_id FROM role_permissions WHERE role_id = ? AND permission_id = ?",
                                 {user.rows[0].Text(0), permission});
  if (!granted.ok()) return false;
  for (const auto& row : granted.rows)
    if (row.Text(0) == permission) return true;
  return false;
}

std::vector<std::string> GetPermissionsByRoleId(const std::string& roleId) {
  std::vector<std::string> permissions;
  auto rows = store::DB.Query("SELECT permission_id FROM role_permissions WHERE role_id = ?", {roleId});
  if (!rows.ok()) {
    spdlog::error("Failed to get role permissions, err: {}", rows.error);
    return permissions;
  }
  for (const auto& row : rows.rows) permissions.push_back(row.Text(0));
  return permissions;
}

bool HasXYPermission(const std::string& userId, std::string_view permissionTemplate, std::string_view category) {
  return HasPermission(userId, accounts::ConvertXYPermission(permissionTemplate, category));
}

}  // namespace accounts
