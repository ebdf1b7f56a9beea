#pragma once

#include <optional>
#include <string>
#include <vector>

#include "records/roles.hpp"
#include "store/database.hpp"
#include "store/outcome.hpp"

namespace store {

// Every statement on the roles and role_permissions tables. Permission ids are compared byte for
// byte: the column's collation ignores letter case, so rows are filtered again here. Methods are
// virtual so that unit tests can stand in for MariaDB.
class RolesRepository {
 public:
  explicit RolesRepository(Database& db) : db_(db) {}
  virtual ~RolesRepository() = default;

  // Roles
  virtual Outcome<std::optional<std::string>> MasterRoleId();
  // The largest sorting order of all roles; none when there is no role.
  virtual Outcome<std::optional<int64_t>> LastSortingOrder();
  virtual Outcome<> InsertRole(const records::Role& role);

  // Permissions
  virtual Outcome<std::vector<std::string>> PermissionsOfRole(const std::string& roleId);
  virtual Outcome<bool> RoleHasPermission(const std::string& roleId, const std::string& permission);
  // The ids of the roles that hold the permission, one per row (a role listed twice holds it twice).
  virtual Outcome<std::vector<std::string>> RoleIdsWithPermission(const std::string& permission);
  // One row per permission, duplicates included; nothing is written for an empty list.
  virtual Outcome<> GrantPermissions(const std::string& roleId, const std::vector<std::string>& permissions);
  virtual Outcome<> RevokePermissionFromEveryRole(const std::string& permission);

 protected:
  Database& db_;
};

}  // namespace store
