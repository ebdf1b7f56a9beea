#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/time.hpp"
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
  // Whether the role holds every one of the permissions (at least one), compared byte for byte; one statement.
  virtual Outcome<bool> RoleHasEveryPermission(const std::string& roleId, const std::vector<std::string>& permissions);
  // The ids of the roles that hold the permission, one per row (a role listed twice holds it twice).
  virtual Outcome<std::vector<std::string>> RoleIdsWithPermission(const std::string& permission);
  // One row per permission, duplicates included; nothing is written for an empty list.
  virtual Outcome<> GrantPermissions(const std::string& roleId, const std::vector<std::string>& permissions);
  virtual Outcome<> RevokePermissionFromEveryRole(const std::string& permission);

  // Roles administration
  // By ascending sorting order.
  virtual Outcome<std::vector<records::Role>> AllRoles();
  virtual Outcome<std::vector<records::RolePermission>> AllRolePermissions();
  virtual Outcome<std::optional<records::Role>> FindRole(const std::string& roleId);
  // Whether a role has the display name; the column's collation decides.
  virtual Outcome<bool> IsDisplayNameTaken(const std::string& displayName);
  // Writes the values given and the update time.
  virtual Outcome<> UpdateRole(const std::string& roleId, const std::optional<std::string>& displayName,
                               const std::optional<std::string>& description, base::Time now);
  virtual Outcome<> RevokePermission(const std::string& roleId, const std::string& permission);
  // One place further down for the roles from sorting order `from` up to, not including, `before`.
  virtual Outcome<> MoveRolesDown(int64_t from, int64_t before);
  // One place further up for the roles after sorting order `after` up to `upTo`, included.
  virtual Outcome<> MoveRolesUp(int64_t after, int64_t upTo);
  virtual Outcome<> SetSortingOrder(const std::string& roleId, int64_t sortingOrder);
  // One place further up for every role after the sorting order.
  virtual Outcome<> CloseSortingGap(int64_t sortingOrder);
  virtual Outcome<> DeleteRole(const std::string& roleId);
  virtual Outcome<> RevokeAllPermissionsOfRole(const std::string& roleId);

 protected:
  Database& db_;
};

}  // namespace store
