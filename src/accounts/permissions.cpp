#include "accounts/permissions.hpp"

#include "accounts/systempermissions.hpp"

namespace accounts {

bool Permissions::HasPermission(const std::string& userId, std::string_view permission) const {
  auto user = users_.FindUser(userId);
  if (!user.ok() || !*user || (*user)->Deactivated) return false;
  auto granted = roles_.RoleHasPermission((*user)->RoleId, std::string(permission));
  return granted.ok() && *granted;
}

bool Permissions::HasXYPermission(const std::string& userId, std::string_view permissionTemplate,
                                  std::string_view category) const {
  return HasPermission(userId, ConvertXYPermission(permissionTemplate, category));
}

std::vector<std::string> Permissions::GetPermissionsByRoleId(const std::string& roleId) const {
  auto permissions = roles_.PermissionsOfRole(roleId);
  if (!permissions.LogFailure("Failed to get role permissions")) return {};
  return std::move(*permissions);
}

}  // namespace accounts
