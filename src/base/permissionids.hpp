/*
 * Defines the permission ids as compile-time string views: ids that stand alone, and templates in
 * which "XY" marks the place of a category. Two arrays gather the same constants so that code can
 * walk through each set. A new id has to be added to its array as well, and the array's size
 * raised with it: too many entries do not compile, while a size set too high leaves empty views at
 * the end.
 */
#pragma once

#include <array>
#include <string_view>

// The permission ids, one catalogue for the command table, the routes and the master role.
namespace base::permission {

inline constexpr std::string_view kViewEquipmentDocumentation = "equipment_documentation.view";
// Fixed, not per category: one id covers the history as a whole.
inline constexpr std::string_view kGroupTasksHistory = "group_tasks.history";
inline constexpr std::string_view kInstallGlobalPythonPackages = "group_tasks.install_global_python_packages";
inline constexpr std::string_view kCheckForCategoryGroupChanges = "group_tasks.checking_for_category_group_changes";
inline constexpr std::string_view kChangeUserRole = "all_users.action.change_role";
inline constexpr std::string_view kDeleteUser = "all_users.action.delete_user";
inline constexpr std::string_view kDeactivateUser = "all_users.action.user_deactivation";
inline constexpr std::string_view kCreateUser = "all_users.create_new_user";
inline constexpr std::string_view kUseScanners = "scanner.use_scanners";
inline constexpr std::string_view kCreateRole = "admin_area.roles.create_new_role";
inline constexpr std::string_view kUpdateRole = "admin_area.roles.update_role";
inline constexpr std::string_view kDeleteRole = "admin_area.roles.delete_role";
inline constexpr std::string_view kMoveRole = "admin_area.roles.move_role_up_down";
// The id itself says only "logs"; search for the text, not the constant's name, when tracing it in
// data.
inline constexpr std::string_view kReadSystemLog = "admin_area.logs";
inline constexpr std::string_view kUseApiKeys = "user_profile.api_keys";

// Per-category permissions: "XY" stands for the category name in lower case.
inline constexpr std::string_view kStartGroupTask = "group_tasks.overview.XY.new_task";
// The text speaks of the group config, the constant of the category; both mean this one template.
inline constexpr std::string_view kReloadCategory = "group_tasks.overview.XY.reload_group_config";
// For a category named "Network" the id becomes
// "group_tasks.overview.network.install_python_packages". The global counterpart is a separate
// fixed id without a category.
inline constexpr std::string_view kInstallGroupPythonPackages = "group_tasks.overview.XY.install_python_packages";
inline constexpr std::string_view kViewCategory = "group_tasks.overview.XY.view";

// The fixed catalogue, in catalogue order.
inline constexpr std::array<std::string_view, 15> kFixed = {
    kViewEquipmentDocumentation,
    kGroupTasksHistory,
    kInstallGlobalPythonPackages,
    kCheckForCategoryGroupChanges,
    kChangeUserRole,
    kDeleteUser,
    kDeactivateUser,
    kCreateUser,
    kUseScanners,
    kCreateRole,
    kUpdateRole,
    kDeleteRole,
    kMoveRole,
    kReadSystemLog,
    kUseApiKeys,
};

// The four permissions of every category, in template order.
inline constexpr std::array<std::string_view, 4> kPerCategory = {
    kStartGroupTask,
    kReloadCategory,
    kInstallGroupPythonPackages,
    kViewCategory,
};

}  // namespace base::permission
