/*
 * Keeps the stored permissions in step with the categories and provides the first account to log
 * in with. At start-up CreateMasterRoleIfNotExist brings the master role up to date, then hands
 * its id to the creation of the default account. While the server runs, a category's permissions
 * are granted and revoked through the two methods for dynamic permissions, which form the names
 * with the same helper as the start-up. The class holds no permissions in memory: the master
 * role's id is looked up again for each call that needs it.
 */
#include "accounts/systempermissions.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "base/globals.hpp"
#include "base/permissionids.hpp"
#include "base/utils.hpp"
#include "logs/console.hpp"
#include "platform/crypto/hashing.hpp"
#include "platform/crypto/random.hpp"

namespace accounts {

namespace {

// One name per template, in the order of kPerCategory. The start-up comparison matches whole
// strings, so a name formed in any other way would count as outdated there and be revoked.
std::vector<std::string> categoryPermissions(std::string_view category) {
  std::vector<std::string> permissions;
  for (auto permissionTemplate : base::permission::kPerCategory)
    permissions.push_back(ConvertXYPermission(permissionTemplate, category));
  return permissions;
}

bool contains(const std::vector<std::string>& list, const std::string& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

std::string PermissionCatalogue::ensureMasterRolePermissions(const std::vector<std::string>& categories) const {
  // Drawn before it is known whether the role exists, so a failing random source ends the start-up
  // in either case.
  auto id = crypto::NewUuid();
  if (!id) logs::Fatal("Failed to create a random UUID for the master role");

  std::string masterRoleId = GetMasterRoleId();
  if (masterRoleId.empty()) {
    records::Role masterRole;
    masterRole.Id = *id;
    masterRole.Master = true;
    masterRole.DisplayName = "Admin";
    masterRole.Description = "Management board";
    // The master role opens the list: with 0 as the last order stored, GetRoleSortingOrder gives
    // the next role 1.
    masterRole.SortingOrder = 0;
    masterRole.CreatedAt = clock_.Now();
    if (auto inserted = roles_.InsertRole(masterRole); !inserted.ok()) logs::Fatal(inserted.error());
    masterRoleId = *id;
  }

  // An unreadable list counts as empty: the whole catalogue is granted again.
  auto held = roles_.PermissionsOfRole(masterRoleId);
  // Must live as long as the reference below, which is bound to one of the two lists.
  const std::vector<std::string> noPermissions;
  const std::vector<std::string>& holding = held.ok() ? *held : noPermissions;

  const std::vector<std::string> catalogue = getSystemPermissions(categories);
  // With nothing granted there is nothing to compare and nothing outdated to revoke.
  if (holding.empty()) {
    InsertRolePermissions(masterRoleId, catalogue);
    return masterRoleId;
  }

  // For example, holding {a, b, old} against a catalogue of {a, b, c} grants c here and revokes
  // old below; a and b are not touched.
  std::vector<std::string> missing;
  for (const auto& permission : catalogue)
    if (!contains(holding, permission)) missing.push_back(permission);
  InsertRolePermissions(masterRoleId, missing);

  // An outdated permission goes from every role, not only from the master role.
  for (const auto& permission : holding)
    if (!contains(catalogue, permission)) roles_.RevokePermissionFromEveryRole(permission).Tolerate();
  return masterRoleId;
}

void PermissionCatalogue::createDefaultAdminUser(const std::string& masterRoleId,
                                                 const std::string& initialPassword) const {
  // Once the table has users the initial password is not even checked, so the setting matters only
  // for the first start.
  auto count = users_.CountUsers();
  if (count.ok() && *count > 0) return;

  // Without a usable initial password the account could never log in; refuse to create it.
  if (initialPassword.size() < base::MinPassword || initialPassword.size() > base::MaxPassword)
    logs::Fatal(
        "No users found: MASTER_ACCOUNT_INITIAL_PASSWORD must be set to a password of 6 to 64 bytes "
        "to create the master account");

  spdlog::info("No users found. Master account was created:");
  // Cost 10 means 2^10 = 1024 rounds of bcrypt's key setup. The hash is stored in place of the
  // password.
  auto hash = crypto::BcryptHash(initialPassword, 10);
  if (!hash) logs::Fatal("Failed to hash the master account password");
  auto id = crypto::NewUuid();
  if (!id) logs::Fatal("Failed to create a random UUID for the master account");

  records::User account;
  account.Id = *id;
  account.RoleId = masterRoleId;
  account.Username = "admin";
  account.Email = "admin@localhost";
  account.Password = *hash;
  account.CreatedAt = clock_.Now();
  users_.InsertUser(account).Tolerate();
  spdlog::info("Username: {}", account.Username);
}

void PermissionCatalogue::CreateMasterRoleIfNotExist(const std::vector<std::string>& categories,
                                                     const std::string& initialPassword) const {
  // The role has to come first, because the account is created with the id it returns.
  createDefaultAdminUser(ensureMasterRolePermissions(categories), initialPassword);
}

std::string PermissionCatalogue::GetMasterRoleId() const {
  auto id = roles_.MasterRoleId();
  // A failed look-up and a missing role both end as the empty string; callers cannot tell them
  // apart.
  return id.ok() && *id ? **id : std::string();
}

int64_t PermissionCatalogue::GetRoleSortingOrder() const {
  auto last = roles_.LastSortingOrder();
  if (!last.ok() || !*last) {
    spdlog::error("Error getting role sorting order {}",
                  last.ok() ? "converting NULL to int64 is unsupported" : last.error());
    return 0;
  }
  // A last order of 4 gives 5, which places the new role behind all others.
  return **last + 1;
}

void PermissionCatalogue::InsertRolePermissions(const std::string& roleId,
                                                const std::vector<std::string>& permissions) const {
  roles_.GrantPermissions(roleId, permissions).Tolerate();
}

std::vector<std::string> PermissionCatalogue::AddDynamicGroupTasksPermissionsByCategory(
    std::string_view category) const {
  auto permissions = categoryPermissions(category);
  InsertRolePermissions(GetMasterRoleId(), permissions);
  return permissions;
}

std::vector<std::string> PermissionCatalogue::RemoveDynamicGroupTasksPermissionsByCategory(
    std::string_view category) const {
  auto permissions = categoryPermissions(category);
  // Goes through every role, since the permission may have been granted to others besides the
  // master role.
  for (const auto& permission : permissions) roles_.RevokePermissionFromEveryRole(permission).Tolerate();
  return permissions;
}

std::string ConvertXYPermission(std::string_view permissionTemplate, std::string_view category) {
  std::string out(permissionTemplate);
  // "run_XY" with the category "Backup" becomes "run_backup"; a template without "XY" comes back
  // unchanged, and a second "XY" would stay.
  if (auto at = out.find("XY"); at != std::string::npos) out.replace(at, 2, base::ToLowerUnicode(category));
  return out;
}

std::vector<std::string> getSystemPermissions(const std::vector<std::string>& categories) {
  std::vector<std::string> catalogue(base::permission::kFixed.begin(), base::permission::kFixed.end());
  // The strings are moved out of a temporary list that lives until the inner loop ends. Two
  // categories add eight names behind the fixed ones.
  for (const auto& category : categories)
    for (auto& permission : categoryPermissions(category)) catalogue.push_back(std::move(permission));
  return catalogue;
}

}  // namespace accounts
