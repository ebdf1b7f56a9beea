#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.hpp"
#include "store/rolesrepository.hpp"
#include "store/usersrepository.hpp"

namespace accounts {

// The permission catalogue in the database: the master role holds every permission of the
// catalogue (the fixed ones and four per category), and a category's permissions come and go
// with the category.
class PermissionCatalogue {
 public:
  PermissionCatalogue(store::RolesRepository& roles, store::UsersRepository& users, const base::Clock& clock)
      : roles_(roles), users_(users), clock_(clock) {}

  // Makes sure the master role exists and holds exactly the catalogue of these categories, then
  // creates the default account on an empty users table with the initial password. Ends start-up
  // on the failures that leave no usable server.
  void CreateMasterRoleIfNotExist(const std::vector<std::string>& categories, const std::string& initialPassword) const;
  // Id of the master role, empty when there is none.
  std::string GetMasterRoleId() const;
  // The sorting order of a role appended at the end of the role list.
  int64_t GetRoleSortingOrder() const;
  // One (roleId, permission) row for each permission, duplicates included.
  void InsertRolePermissions(const std::string& roleId, const std::vector<std::string>& permissions) const;
  // Grants the category's four permissions to the master role; returns them in template order.
  std::vector<std::string> AddDynamicGroupTasksPermissionsByCategory(std::string_view category) const;
  // Takes the category's four permissions from every role; returns them in template order.
  std::vector<std::string> RemoveDynamicGroupTasksPermissionsByCategory(std::string_view category) const;

 private:
  std::string ensureMasterRolePermissions(const std::vector<std::string>& categories) const;
  void createDefaultAdminUser(const std::string& masterRoleId, const std::string& initialPassword) const;

  store::RolesRepository& roles_;
  store::UsersRepository& users_;
  const base::Clock& clock_;
};

// The template with its first "XY" replaced by the category in lower case.
std::string ConvertXYPermission(std::string_view permissionTemplate, std::string_view category);
// The fixed permissions followed by the four of each category, in the order given.
std::vector<std::string> getSystemPermissions(const std::vector<std::string>& categories);

}  // namespace accounts
