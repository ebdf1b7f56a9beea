/*
 * Runs the SQL for roles and the permissions granted to them and hands each result back as an
 * Outcome. Values travel as bound parameters; the SQL text varies just with the length of a
 * permission list or the fields being updated. FirstRow, AllRows and FirstColumn convert reads and
 * Written converts writes, so a failed statement becomes a failed Outcome. Moving or deleting a
 * role takes several of these calls, which the caller combines.
 */
#include "store/rolesrepository.hpp"

#include <algorithm>

#include "store/records.hpp"
#include "store/rows.hpp"

namespace store {

Outcome<std::optional<std::string>> RolesRepository::MasterRoleId() {
  // Should several roles be marked master, the ordering makes the lowest id win each time.
  return FirstRow(db_.Query("SELECT id FROM roles WHERE master = ? ORDER BY id LIMIT 1", {true}),
                  [](const Row& row) { return row.Text(0); });
}

Outcome<std::optional<int64_t>> RolesRepository::LastSortingOrder() {
  Result result = db_.Query("SELECT MAX(sorting_order) FROM roles");
  if (!result.ok()) return Outcome<std::optional<int64_t>>::Failure(result.error);
  // MAX over an empty table still yields one row, holding null, so the null check is what detects
  // "no roles"; reading it as a number would hide that.
  if (result.rows.empty() || result.rows[0].IsNull(0)) return std::optional<int64_t>{};
  return std::optional<int64_t>{result.rows[0].Int(0)};
}

// The store:: prefix reaches the free function; the bare name would find this member instead.
Outcome<> RolesRepository::InsertRole(const records::Role& role) { return Written(store::InsertRole(db_, role)); }

Outcome<std::vector<std::string>> RolesRepository::PermissionsOfRole(const std::string& roleId) {
  return FirstColumn(db_.Query("SELECT permission_id FROM role_permissions WHERE role_id = ?", {roleId}));
}

Outcome<bool> RolesRepository::RoleHasEveryPermission(const std::string& roleId,
                                                      const std::vector<std::string>& permissions) {
  // The first placeholder is already in the text, so the loop starts at 1. Three permissions give
  // "IN (?, ?, ?)" and four parameters, the role id first to match the order of the placeholders.
  std::string sql = "SELECT permission_id FROM role_permissions WHERE role_id = ? AND permission_id IN (?";
  for (size_t i = 1; i < permissions.size(); ++i) sql += ", ?";
  sql += ")";
  std::vector<Param> params{roleId};
  params.insert(params.end(), permissions.begin(), permissions.end());
  auto granted = FirstColumn(db_.Query(sql, params));
  if (!granted.ok()) return Outcome<bool>::Failure(granted.error());
  // The column's collation may ignore letter case; the stored bytes decide.
  return std::all_of(permissions.begin(), permissions.end(), [&](const std::string& permission) {
    // Each wanted id is looked up by itself instead of comparing counts, which duplicates in
    // either list would upset. A wanted "edit" against a stored "Edit" may pass the IN clause but
    // gives false here.
    return std::find(granted->begin(), granted->end(), permission) != granted->end();
  });
}

Outcome<std::vector<std::string>> RolesRepository::RoleIdsWithPermission(const std::string& permission) {
  // permission_id is selected as well so that the loop below can compare its stored bytes with the
  // wanted ones.
  Result grants =
      db_.Query("SELECT role_id, permission_id FROM role_permissions WHERE permission_id = ?", {permission});
  if (!grants.ok()) return Outcome<std::vector<std::string>>::Failure(grants.error);
  std::vector<std::string> roleIds;
  for (const Row& grant : grants.rows)
    if (grant.Text(1) == permission) roleIds.push_back(grant.Text(0));
  return roleIds;
}

Outcome<> RolesRepository::GrantPermissions(const std::string& roleId, const std::vector<std::string>& permissions) {
  // Without a value group the INSERT would end after VALUES, which is not valid SQL.
  if (permissions.empty()) return Done{};
  // One statement for the whole list; its text depends only on the list's length.
  std::string sql = "INSERT INTO role_permissions (role_id, permission_id) VALUES ";
  std::vector<Param> params;
  for (size_t i = 0; i < permissions.size(); ++i) {
    // Two permissions give "(?, ?), (?, ?)" with the parameters role, first, role, second: the
    // role id is repeated for each group.
    sql += i == 0 ? "(?, ?)" : ", (?, ?)";
    params.emplace_back(roleId);
    params.emplace_back(permissions[i]);
  }
  return Written(db_.Exec(sql, params));
}

Outcome<> RolesRepository::RevokePermissionFromEveryRole(const std::string& permission) {
  return Written(db_.Exec("DELETE FROM role_permissions WHERE permission_id = ?", {permission}));
}

Outcome<std::vector<records::Role>> RolesRepository::AllRoles() {
  // MariaDB puts null sorting orders first when ascending, and roles that share a value come in no
  // fixed order.
  return AllRows(db_.Query("SELECT " + RoleColumns + " FROM roles ORDER BY sorting_order ASC"), RoleFromRow);
}

Outcome<std::vector<records::RolePermission>> RolesRepository::AllRolePermissions() {
  return AllRows(db_.Query("SELECT " + RolePermissionColumns + " FROM role_permissions"), RolePermissionFromRow);
}

Outcome<std::optional<records::Role>> RolesRepository::FindRole(const std::string& roleId) {
  return FirstRow(db_.Query("SELECT " + RoleColumns + " FROM roles WHERE id = ?", {roleId}), RoleFromRow);
}

Outcome<bool> RolesRepository::IsDisplayNameTaken(const std::string& displayName) {
  // The role's own row counts too: asking for the name a role already has gives true.
  Result found = db_.Query("SELECT id FROM roles WHERE display_name = ? LIMIT 1", {displayName});
  if (!found.ok()) return Outcome<bool>::Failure(found.error);
  return !found.rows.empty();
}

Outcome<> RolesRepository::UpdateRole(const std::string& roleId, const std::optional<std::string>& displayName,
                                      const std::optional<std::string>& description, base::Time now) {
  std::string sql = "UPDATE roles SET ";
  std::vector<Param> params;
  // An absent value leaves its column alone, while a present but empty one is written as empty
  // text.
  if (displayName) {
    sql += "display_name = ?, ";
    params.emplace_back(*displayName);
  }
  if (description) {
    sql += "description = ?, ";
    params.emplace_back(*description);
  }
  // Each optional part ends in a comma, so updated_at must come last to close the list. It also
  // keeps the statement valid when neither value is given.
  sql += "updated_at = ? WHERE id = ?";
  params.emplace_back(now);
  params.emplace_back(roleId);
  return Written(db_.Exec(sql, params));
}

Outcome<> RolesRepository::RevokePermission(const std::string& roleId, const std::string& permission) {
  return Written(
      db_.Exec("DELETE FROM role_permissions WHERE role_id = ? AND permission_id = ?", {roleId, permission}));
}

// With from 2 and before 5, the orders 2, 3, 4 become 3, 4, 5. This makes room at 2 for the role
// that stood at 5; call SetSortingOrder for it afterwards, or it would be shifted along with the
// others.
Outcome<> RolesRepository::MoveRolesDown(int64_t from, int64_t before) {
  return Written(
      db_.Exec("UPDATE roles SET sorting_order = sorting_order + 1 WHERE sorting_order >= ? AND sorting_order < ?",
               {from, before}));
}

// The mirror case: after 2 and upTo 5 turn 3, 4, 5 into 2, 3, 4, leaving 5 for the role that stood
// at 2.
Outcome<> RolesRepository::MoveRolesUp(int64_t after, int64_t upTo) {
  return Written(
      db_.Exec("UPDATE roles SET sorting_order = sorting_order - 1 WHERE sorting_order > ? AND sorting_order <= ?",
               {after, upTo}));
}

Outcome<> RolesRepository::SetSortingOrder(const std::string& roleId, int64_t sortingOrder) {
  return Written(db_.Exec("UPDATE roles SET sorting_order = ? WHERE id = ?", {sortingOrder, roleId}));
}

// After removing order 3, the orders 4 and 5 become 3 and 4. A role still at 3 is not touched.
Outcome<> RolesRepository::CloseSortingGap(int64_t sortingOrder) {
  return Written(
      db_.Exec("UPDATE roles SET sorting_order = sorting_order - 1 WHERE sorting_order > ?", {sortingOrder}));
}

// The statement names just the roles table; the grants are cleared by RevokeAllPermissionsOfRole.
Outcome<> RolesRepository::DeleteRole(const std::string& roleId) {
  return Written(db_.Exec("DELETE FROM roles WHERE id = ?", {roleId}));
}

Outcome<> RolesRepository::RevokeAllPermissionsOfRole(const std::string& roleId) {
  return Written(db_.Exec("DELETE FROM role_permissions WHERE role_id = ?", {roleId}));
}

}  // namespace store
