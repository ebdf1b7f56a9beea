/*
 * Answers permission questions from the rows of the user and the role, and says no whenever a read
 * fails. HasXYPermission fills the category into the template and goes through HasPermission,
 * which reads the user and leaves the decision to HoldsEveryPermission.
 */
#include "accounts/permissions.hpp"

#include "accounts/systempermissions.hpp"

namespace accounts {

bool Permissions::HasPermission(const std::string& userId, std::string_view permission) const {
  auto user = users_.FindUser(userId);
  return user.ok() && *user && HoldsEveryPermission(**user, {std::string(permission)});
}

bool Permissions::HasXYPermission(const std::string& userId, std::string_view permissionTemplate,
                                  std::string_view category) const {
  return HasPermission(userId, ConvertXYPermission(permissionTemplate, category));
}

bool Permissions::HoldsEveryPermission(const records::User& user, const std::vector<std::string>& permissions) const {
  // Comes before the role is read, so a deactivated user is refused whatever the role grants.
  if (user.Deactivated) return false;
  auto granted = roles_.RoleHasEveryPermission(user.RoleId, permissions);
  return granted.ok() && *granted;
}

std::vector<std::string> Permissions::GetPermissionsByRoleId(const std::string& roleId) const {
  auto permissions = roles_.PermissionsOfRole(roleId);
  if (!permissions.LogFailure("Failed to get role permissions")) return {};
  return std::move(*permissions);
}

}  // namespace accounts
