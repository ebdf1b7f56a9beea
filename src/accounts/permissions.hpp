#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "records/user.hpp"
#include "store/rolesrepository.hpp"
#include "store/usersrepository.hpp"

namespace accounts {

// Whether a user may do something. Reads the database on every call, so a changed role governs
// the very next check.
class Permissions {
 public:
  Permissions(store::UsersRepository& users, store::RolesRepository& roles) : users_(users), roles_(roles) {}

  // True when the user exists, is not deactivated and the user's role holds exactly this permission.
  bool HasPermission(const std::string& userId, std::string_view permission) const;
  // HasPermission for a per-category permission template ("...XY...") and the category named in a request.
  bool HasXYPermission(const std::string& userId, std::string_view permissionTemplate, std::string_view category) const;
  // HasPermission of each of the permissions, for a user whose row (RoleId, Deactivated) the caller
  // has just read: one read of the role's permissions for all of them.
  bool HoldsEveryPermission(const records::User& user, const std::vector<std::string>& permissions) const;
  // The permissions granted to the role, in row order; empty (and logged) when they cannot be read.
  std::vector<std::string> GetPermissionsByRoleId(const std::string& roleId) const;

 private:
  store::UsersRepository& users_;
  store::RolesRepository& roles_;
};

}  // namespace accounts
