#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace accounts {

// Makes sure the master role exists and holds exactly the catalogue, then creates the default
// account on an empty users table. Ends start-up on the failures that leave no usable server.
void CreateMasterRoleIfNotExist(const std::vector<std::string>& categories);

// Id of the master role, empty when there is none.
std::string GetMasterRoleId();

// The sorting order of a role appended at the end of the role list.
int64_t GetRoleSortingOrder();

// The template with its first "XY" replaced by the category in lower case.
std::string ConvertXYPermission(std::string_view permissionTemplate, std::string_view category);

// The fixed permissions followed by the four of each cached category, in cache order.
std::vector<std::string> getSystemPermissions(const std::vector<std::string>& categories);

// One INSERT of a (roleId, permission) row for each permission, duplicates included; nothing
// when the list is empty.
void InsertRolePermissions(const std::string& roleId, const std::vector<std::string>& permissions);

// Grants the category's four permissions to the master role; returns them in template order.
std::vector<std::string> AddDynamicGroupTasksPermissionsByCategory(std::string_view category);

// Takes the category's four permissions from every role; returns them in template order.
std::vector<std::string> RemoveDynamicGroupTasksPermissionsByCategory(std::string_view category);

}  // namespace accounts
