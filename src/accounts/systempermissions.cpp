#include "accounts/systempermissions.hpp"

#include <algorithm>

#include "base/globals.hpp"
#include "base/utils.hpp"
#include "logs/console.hpp"
#include "platform/crypto/hashing.hpp"
#include "platform/crypto/random.hpp"
#include "settings/settings.hpp"
#include "store/database.hpp"
#include "store/records.hpp"

namespace accounts {

using store::DB;

namespace {

void deletePermissionFromEveryRole(const std::string& permission) {
  DB.Exec("DELETE FROM role_permissions WHERE permission_id = ?", {permission});
}

std::string handleMasterRolePermissions(const std::vector<std::string>& categories) {
  auto id = crypto::NewUuid();
  if (!id) logs::Fatal("Failed to create a random UUID for the master role");

  std::string masterRoleId = GetMasterRoleId();
  if (masterRoleId.empty()) {
    records::Role masterRole;
    masterRole.Id = *id;
    masterRole.Master = true;
    masterRole.DisplayName = "Admin";
    masterRole.Description = "Management board";
    masterRole.SortingOrder = 0;
    masterRole.CreatedAt = base::Now();
    if (auto inserted = store::InsertRole(masterRole); !inserted.ok()) logs::Fatal(inserted.error);
    masterRoleId = *id;
  }

  std::vector<std::string> held;
  for (const auto& row : DB.Query("SELECT permission_id FROM role_permissions WHERE role_id = ?", {masterRoleId}).rows)
    held.push_back(row.Text(0));

  const std::vector<std::string> catalogue = getSystemPermissions(categories);
  if (held.empty()) {
    InsertRolePermissions(masterRoleId, catalogue);
    return masterRoleId;
  }

  std::vector<std::string> missing;
  for (const auto& permission : catalogue)
    if (std::find(held.begin(), held.end(), permission) == held.end()) missing.push_back(permission);
  InsertRolePermissions(masterRoleId, missing);

  // An outdated permission goes from every role, not only from the master role.
  for (const auto& permission : held)
    if (std::find(catalogue.begin(), catalogue.end(), permission) == catalogue.end())
      deletePermissionFromEveryRole(permission);
  return masterRoleId;
}

void createDefaultAdminUser(const std::string& masterRoleId) {
  auto count = DB.Query("SELECT COUNT(*) FROM users");
  if (count.ok() && !count.rows.empty() && count.rows[0].Int(0) > 0) return;

  // Without a usable initial password the account could never log in; refuse to create it.
  const std::string& password = settings::Cfg.MasterAccountInitialPassword;
  if (password.size() < base::MinPassword || password.size() > base::MaxPassword)
    logs::Fatal(
        "No users found: MASTER_ACCOUNT_INITIAL_PASSWORD must be set to a password of 6 to 64 bytes "
        "to create the master account");

  spdlog::info("No users found. Master account was created:");
  auto hash = crypto::BcryptHash(password, 10);
  if (!hash) logs::Fatal("Failed to hash the master account password");
  auto id = crypto::NewUuid();
  if (!id) logs::Fatal("Failed to create a random UUID for the master account");

  records::User account;
  account.Id = *id;
  account.RoleId = masterRoleId;
  account.Username = "admin";
  account.Email = "admin@localhost";
  account.Password = *hash;
  account.CreatedAt = base::Now();
  store::InsertUser(account);
  spdlog::info("Username: {}", account.Username);
}

std::vector<std::string> categoryPermissions(std::string_view category) {
  std::vector<std::string> permissions;
  for (auto permissionTemplate : base::DynamicGroupTasksPermissions)
    permissions.push_back(ConvertXYPermission(permissionTemplate, category));
  return permissions;
}

}  // namespace

void InsertRolePermissions(const std::string& roleId, const std::vector<std::string>& permissions) {
  if (permissions.empty()) return;
  std::string sql = "INSERT INTO role_permissions (role_id, permission_id) VALUES ";
  std::vector<store::Param> params;
  for (size_t i = 0; i < permissions.size(); ++i) {
    sql += i == 0 ? "(?, ?)" : ", (?, ?)";
    params.emplace_back(roleId);
    params.emplace_back(permissions[i]);
  }
  DB.Exec(sql, params);
}

void CreateMasterRoleIfNotExist(const std::vector<std::string>& categories) {
  createDefaultAdminUser(handleMasterRolePermissions(categories));
}

std::string GetMasterRoleId() {
  auto result = DB.Query("SELECT id FROM roles WHERE master = ? ORDER BY id LIMIT 1", {true});
  if (!result.ok() || result.rows.empty()) return {};
  return result.rows[0].Text(0);
}

int64_t GetRoleSortingOrder() {
  auto result = DB.Query("SELECT MAX(sorting_order) FROM roles");
  if (!result.ok() || result.rows.empty() || result.rows[0].IsNull(0)) {
    spdlog::error("Error getting role sorting order {}",
                  result.ok() ? "converting NULL to int64 is unsupported" : result.error);
    return 0;
  }
  return result.rows[0].Int(0) + 1;
}

std::string ConvertXYPermission(std::string_view permissionTemplate, std::string_view category) {
  std::string out(permissionTemplate);
  if (auto at = out.find("XY"); at != std::string::npos) out.replace(at, 2, base::ToLowerUnicode(category));
  return out;
}

std::vector<std::string> getSystemPermissions(const std::vector<std::string>& categories) {
  std::vector<std::string> catalogue(base::SystemPermissions.begin(), base::SystemPermissions.end());
  for (const auto& category : categories)
    for (auto& permission : categoryPermissions(category)) catalogue.push_back(std::move(permission));
  return catalogue;
}

std::vector<std::string> AddDynamicGroupTasksPermissionsByCategory(std::string_view category) {
  auto permissions = categoryPermissions(category);
  InsertRolePermissions(GetMasterRoleId(), permissions);
  return permissions;
}

std::vector<std::string> RemoveDynamicGroupTasksPermissionsByCategory(std::string_view category) {
  auto permissions = categoryPermissions(category);
  for (const auto& permission : permissions) deletePermissionFromEveryRole(permission);
  return permissions;
}

}  // namespace accounts
