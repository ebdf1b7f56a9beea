#pragma once

#include <array>
#include <chrono>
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
// How long an avatar upload waits for the same user's previous one to be stored (two database
// calls and a file removal).
inline constexpr std::chrono::seconds AvatarChangeWait{30};
inline constexpr std::array<std::string_view, 4> AcceptedAvatarFileTypes = {"image/png", "image/jpeg", "image/jpg",
                                                                            "image/gif"};

// The most a scan result may carry, in bytes: each one is written into the system log.
inline constexpr size_t MaxScanResultBytes = 65536;

// The most a step input (command 5) may carry: the JSON text of its "value", in bytes. Every
// dashboard receives it, and it stays cached while its group task can still use it.
inline constexpr size_t MaxStepInputValueBytes = 65536;

// Status codes shared by group tasks and their steps.
inline constexpr uint8_t GroupTasksStatusFinished = 1;
inline constexpr uint8_t GroupTasksStatusRunning = 2;
inline constexpr uint8_t GroupTasksStatusCanceled = 3;  // a user ended the running step
inline constexpr uint8_t GroupTasksStatusFailed = 4;
inline constexpr uint8_t GroupTasksStatusInputRequired = 5;
inline constexpr uint8_t GroupTasksStatusPaused = 6;
inline constexpr uint8_t GroupTasksStatusUndoEnded = 7;

}  // namespace base

namespace base {

// Commands from the dashboard to the server.
enum class ReceivedCmd : int {
  StartGroupTasks = 1,
  TaskFailedTryAgainRunTaskStep = 2,
  TaskContinueTaskStep = 3,
  ReloadGroupTasks = 4,
  TaskLocking = 5,
  UpdateUserProfile = 6,
  AdminAreaCreateNewRole = 7,
  AdminAreaUpdateRole = 8,
  AdminAreaUpdateRoleSortingOrder = 9,
  AdminAreaDeleteRole = 10,
  AllUsersUpdateUserRole = 11,
  AllUsersCreateNewUser = 12,
  AllUsersDeleteUser = 13,
  AllUsersUserDeactivation = 14,
  ScannersUseScanners = 15,
  ScannersDisconnectScanner = 16,
  GroupTasksCheckingForCategoryGroupChanges = 17,
  HandleUserActionTaskStep = 18,
  CreateNewUserApiKey = 19,
  DeleteUserApiKey = 20,
  GroupTasksInstallPythonPackages = 21,
  GroupTasksInstallGlobalPythonPackages = 22,
};

// Commands from the server to the dashboards.
enum class SentCmd : int {
  InitUserSocketConnection = 1,
  UpdateConnectedUsers = 2,
  NewGroupTaskStarted = 3,
  NewGroupTaskStep = 4,
  UpdateGroupTaskStep = 5,
  UpdateGroupTask = 6,
  ReloadingGroupTasks = 7,
  GroupTasksReloaded = 8,
  UpdateUserSessions = 9,
  UpdateAllUsersUserAvatar = 10,
  NewScanner = 11,
  DeleteScanner = 12,
  UpdateScannerUsedBy = 13,
  ScanResult = 14,
  UpdateScannerLastUsed = 15,
  TaskLocked = 16,
  TaskUnlocked = 17,
  UserProfileUpdated = 18,
  AdminAreaNewRoleCreated = 19,
  AdminAreaRoleUpdated = 20,
  AdminAreaUpdateRoleSortingOrder = 21,
  AdminAreaRoleDeleted = 22,
  AllUsersUserRoleUpdated = 23,
  RolePermissionsUpdated = 24,
  ErrorNoPermissions = 25,
  AllUsersNewUserCreated = 26,
  AllUsersUserDeleted = 27,
  AllUsersUserDeactivation = 28,
  GroupTasksCategoryGroupChanges = 29,
  NewUserApiKeyCreated = 30,
  DeletedUserApiKey = 31,
  NewApiKeyUsageCount = 32,
  InstallingPythonPackages = 33,
  InstallingPythonPackagesFailed = 34,
  InstallingPythonPackagesFinished = 35,
  InstallingGlobalPythonPackages = 36,
  InstallingGlobalPythonPackagesFailed = 37,
  InstallingGlobalPythonPackagesFinished = 38,
  GroupTaskStepOutput = 39,
};

// Close codes the server sends (two bytes, big-endian, no reason text).
inline constexpr uint16_t SocketCloseCodeUnauthorized = 4001;
inline constexpr uint16_t SocketCloseCodeSessionClosed = 4002;
inline constexpr uint16_t SocketCloseCodeGoingAway = 1001;  // the server is stopping

inline constexpr uint8_t ConnectionStateOffline = 0;
inline constexpr uint8_t ConnectionStateOnline = 1;

// A step lock expires this many seconds after its holder's last change.
inline constexpr int GroupTaskLockedTime = 3;

}  // namespace base
