#pragma once

#include <cstdint>

// The ids of the activity-log entries. The numbers are what the day files and the catalogues
// carry; each names one event.
namespace logs {

enum class SystemEntry : uint16_t {
  DashboardConnected = 0,
  RoleCreated = 1,
  RoleUpdated = 2,
  RoleMoved = 3,
  RoleDeleted = 4,
  UserRoleChanged = 5,
  UserCreated = 6,
  UserDeleted = 7,
  ServerStarted = 8,
  UserDeactivationChanged = 9,
  ScannerTakenIntoUse = 10,
  ScannerReleased = 11,
  OwnPasswordChanged = 12,
  OwnProfileChanged = 13,
  ScannerRegistered = 14,
  ScanResultReceived = 15,
  ScannerRemoved = 16,
  LogRead = 17,
  DashboardDisconnected = 18,
  LoggedIn = 19,
  LoggedOut = 20,
  AvatarChanged = 21,
  SessionSignedOut = 22,
  ApiKeyCreated = 23,
  ApiKeyDeleted = 24,
  ApiKeyUsed = 25,
};

enum class GroupTasksEntry : uint16_t {
  GroupTaskStarted = 0,
  CategoryReloaded = 1,
  GroupTaskStatusChanged = 2,
  StepStartedWithInputs = 3,
  StepStartedWithoutInputs = 4,
  StepStatusChanged = 5,
  ServerStarted = 6,
  CategoryChangesApplied = 7,
  UserActedOnStep = 8,
  MovedToNextStep = 9,
  GroupPackagesInstalling = 10,
  GroupPackagesFailed = 11,
  GroupPackagesInstalled = 12,
  GlobalPackagesInstalling = 13,
  GlobalPackagesFailed = 14,
  GlobalPackagesInstalled = 15,
  StepCanceled = 16,
  StepTimedOut = 17,
  StepInterrupted = 18,  // by a server stop, or found running after a restart
};

}  // namespace logs
