#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace utils {

// Sessions live seven days from login, renewed at every dashboard connection.
inline constexpr int64_t SessionExpiresAtTime = 604800;

inline constexpr size_t MinPassword = 6;
inline constexpr size_t MaxPassword = 64;
inline constexpr size_t MinUsername = 2;
inline constexpr size_t MaxUsername = 20;

inline constexpr size_t LenHeaderXAuthorization = 36;
inline constexpr size_t LenHeaderXApiKey = 36;

inline constexpr size_t MaxAvatarSize = 5242880;
inline constexpr std::array<std::string_view, 4> AcceptedAvatarFileTypes = {
    "image/png", "image/jpeg", "image/jpg", "image/gif"};

// Status codes shared by group tasks and their steps.
inline constexpr uint8_t GroupTasksStatusFinished = 1;
inline constexpr uint8_t GroupTasksStatusRunning = 2;
inline constexpr uint8_t GroupTasksStatusCanceled = 3;  // never set
inline constexpr uint8_t GroupTasksStatusFailed = 4;
inline constexpr uint8_t GroupTasksStatusInputRequired = 5;
inline constexpr uint8_t GroupTasksStatusPaused = 6;
inline constexpr uint8_t GroupTasksStatusUndoEnded = 7;

// The fixed permission catalogue, in catalogue order.
inline constexpr std::array<std::string_view, 15> SystemPermissions = {
    "equipment_documentation.view",
    "group_tasks.history",
    "group_tasks.install_global_python_packages",
    "group_tasks.checking_for_category_group_changes",
    "all_users.action.change_role",
    "all_users.action.delete_user",
    "all_users.action.user_deactivation",
    "all_users.create_new_user",
    "scanner.use_scanners",
    "admin_area.roles.create_new_role",
    "admin_area.roles.update_role",
    "admin_area.roles.delete_role",
    "admin_area.roles.move_role_up_down",
    "admin_area.logs",
    "user_profile.api_keys",
};

// Per-category permissions: "XY" stands for the category name in lower case.
inline constexpr std::array<std::string_view, 4> DynamicGroupTasksPermissions = {
    "group_tasks.overview.XY.new_task",
    "group_tasks.overview.XY.reload_group_config",
    "group_tasks.overview.XY.install_python_packages",
    "group_tasks.overview.XY.view",
};

}  // namespace utils
