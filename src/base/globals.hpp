#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace base {

// Sessions live seven days from login, renewed at every dashboard connection.
inline constexpr int64_t SessionExpiresAtTime = 604800;

inline constexpr size_t MinPassword = 6;
inline constexpr size_t MaxPassword = 64;
inline constexpr size_t MinUsername = 2;
inline constexpr size_t MaxUsername = 20;

inline constexpr size_t LenHeaderXAuthorization = 36;
inline constexpr size_t LenHeaderXApiKey = 36;

inline constexpr size_t MaxAvatarSize = 5242880;
inline constexpr std::array<std::string_view, 4> AcceptedAvatarFileTypes = {"image/png", "image/jpeg", "image/jpg",
                                                                            "image/gif"};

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

}  // namespace base

namespace base {

// Commands from the dashboard to the server.
inline constexpr int ReceivedCmdStartGroupTasks = 1;
inline constexpr int ReceivedCmdTaskFailedTryAgainRunTaskStep = 2;
inline constexpr int ReceivedCmdTaskContinueTaskStep = 3;
inline constexpr int ReceivedCmdReloadGroupTasks = 4;
inline constexpr int ReceivedCmdTaskLocking = 5;
inline constexpr int ReceivedCmdUpdateUserProfile = 6;
inline constexpr int ReceivedCmdAdminAreaCreateNewRole = 7;
inline constexpr int ReceivedCmdAdminAreaUpdateRole = 8;
inline constexpr int ReceivedCmdAdminAreaUpdateRoleSortingOrder = 9;
inline constexpr int ReceivedCmdAdminAreaDeleteRole = 10;
inline constexpr int ReceivedCmdAllUsersUpdateUserRole = 11;
inline constexpr int ReceivedCmdAllUsersCreateNewUser = 12;
inline constexpr int ReceivedCmdAllUsersDeleteUser = 13;
inline constexpr int ReceivedCmdAllUsersUserDeactivation = 14;
inline constexpr int ReceivedCmdScannersUseScanners = 15;
inline constexpr int ReceivedCmdScannersDisconnectScanner = 16;
inline constexpr int ReceivedCmdGroupTasksCheckingForCategoryGroupChanges = 17;
inline constexpr int ReceivedCmdHandleUserActionTaskStep = 18;
inline constexpr int ReceivedCmdCreateNewUserApiKey = 19;
inline constexpr int ReceivedCmdDeleteUserApiKey = 20;
inline constexpr int ReceivedCmdGroupTasksInstallPythonPackages = 21;
inline constexpr int ReceivedCmdGroupTasksInstallGlobalPythonPackages = 22;

// Commands from the server to the dashboards.
inline constexpr int SentCmdInitUserSocketConnection = 1;
inline constexpr int SentCmdUpdateConnectedUsers = 2;
inline constexpr int SentCmdNewGroupTaskStarted = 3;
inline constexpr int SentCmdNewGroupTaskStep = 4;
inline constexpr int SentCmdUpdateGroupTaskStep = 5;
inline constexpr int SentCmdUpdateGroupTask = 6;
inline constexpr int SentCmdReloadingGroupTasks = 7;
inline constexpr int SentCmdGroupTasksReloaded = 8;
inline constexpr int SentCmdUpdateUserSessions = 9;
inline constexpr int SentCmdUpdateAllUsersUserAvatar = 10;
inline constexpr int SentCmdNewScanner = 11;
inline constexpr int SentCmdDeleteScanner = 12;
inline constexpr int SentCmdUpdateScannerUsedBy = 13;
inline constexpr int SentCmdScanResult = 14;
inline constexpr int SentCmdUpdateScannerLastUsed = 15;
inline constexpr int SentCmdTaskLocked = 16;
inline constexpr int SentCmdTaskUnlocked = 17;
inline constexpr int SentCmdUserProfileUpdated = 18;
inline constexpr int SentCmdAdminAreaNewRoleCreated = 19;
inline constexpr int SentCmdAdminAreaRoleUpdated = 20;
inline constexpr int SentCmdAdminAreaUpdateRoleSortingOrder = 21;
inline constexpr int SentCmdAdminAreaRoleDeleted = 22;
inline constexpr int SentCmdAllUsersUserRoleUpdated = 23;
inline constexpr int SentCmdRolePermissionsUpdated = 24;
inline constexpr int SentCmdErrorNoPermissions = 25;
inline constexpr int SentCmdAllUsersNewUserCreated = 26;
inline constexpr int SentCmdAllUsersUserDeleted = 27;
inline constexpr int SentCmdAllUsersUserDeactivation = 28;
inline constexpr int SentCmdGroupTasksCategoryGroupChanges = 29;
inline constexpr int SentCmdNewUserApiKeyCreated = 30;
inline constexpr int SentCmdDeletedUserApiKey = 31;
inline constexpr int SentCmdNewApiKeyUsageCount = 32;
inline constexpr int SentCmdInstallingPythonPackages = 33;
inline constexpr int SentCmdInstallingPythonPackagesFailed = 34;
inline constexpr int SentCmdInstallingPythonPackagesFinished = 35;
inline constexpr int SentCmdInstallingGlobalPythonPackages = 36;
inline constexpr int SentCmdInstallingGlobalPythonPackagesFailed = 37;
inline constexpr int SentCmdInstallingGlobalPythonPackagesFinished = 38;

// Close codes the server sends (two bytes, big-endian, no reason text).
inline constexpr uint16_t SocketCloseCodeUnauthorized = 4001;
inline constexpr uint16_t SocketCloseCodeSessionClosed = 4002;

inline constexpr uint8_t ConnectionStateOffline = 0;
inline constexpr uint8_t ConnectionStateOnline = 1;

// A step lock expires this many seconds after its holder's last change.
inline constexpr int GroupTaskLockedTime = 3;

}  // namespace base
