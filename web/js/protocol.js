// The WebSocket protocol of the server: command numbers in both directions, close codes and the
// status values of group tasks and their steps.

// Commands the console sends.
export const Send = Object.freeze({
  StartGroupTask: 1,
  TryStepAgain: 2,
  ContinueStep: 3,
  ReloadCategory: 4,
  LockStep: 5,
  UpdateProfile: 6,
  CreateRole: 7,
  UpdateRole: 8,
  MoveRole: 9,
  DeleteRole: 10,
  ChangeUserRole: 11,
  CreateUser: 12,
  DeleteUser: 13,
  SetUserDeactivated: 14,
  UseScanner: 15,
  ReleaseScanner: 16,
  LookForCategoryChanges: 17,
  StepAction: 18,
  CreateApiKey: 19,
  DeleteApiKey: 20,
  InstallGroupPackages: 21,
  InstallGlobalPackages: 22,
});

// Commands the server sends.
export const Receive = Object.freeze({
  Init: 1,
  Presence: 2,
  GroupTaskStarted: 3,
  StepCreated: 4,
  StepUpdated: 5,
  GroupTaskUpdated: 6,
  CategoryReloading: 7,
  CategoryReloaded: 8,
  Sessions: 9,
  AvatarChanged: 10,
  ScannerAdded: 11,
  ScannerDeleted: 12,
  ScannerUsedBy: 13,
  ScanResult: 14,
  ScannerLastUsed: 15,
  StepLocked: 16,
  StepUnlocked: 17,
  ProfileUpdated: 18,
  RoleCreated: 19,
  RoleUpdated: 20,
  RoleMoved: 21,
  RoleDeleted: 22,
  UserRoleChanged: 23,
  OwnRolePermissionsChanged: 24,
  NoPermission: 25,
  UserCreated: 26,
  UserDeleted: 27,
  UserDeactivation: 28,
  CategoryChanges: 29,
  ApiKeyCreated: 30,
  ApiKeyDeleted: 31,
  ApiKeyUsed: 32,
  GroupPackagesInstalling: 33,
  GroupPackagesFailed: 34,
  GroupPackagesInstalled: 35,
  GlobalPackagesInstalling: 36,
  GlobalPackagesFailed: 37,
  GlobalPackagesInstalled: 38,
  GroupTaskStepOutput: 39,
});

export const CloseCode = Object.freeze({ Unauthorized: 4001, SessionClosed: 4002 });

export const Status = Object.freeze({
  Finished: 1,
  Running: 2,
  Canceled: 3,
  Failed: 4,
  InputRequired: 5,
  Paused: 6,
  UndoEnded: 7,
});

export const StepAction = Object.freeze({ Resume: 0, Undo: 1, Repeat: 2, Cancel: 3 });

// The "Result" codes of the refusals.
export const ProfileRefusal = Object.freeze({ UsernameTaken: 0, EmailTaken: 1, WrongPassword: 2 });
export const NewUserRefusal = Object.freeze({ UsernameTaken: 0, EmailTaken: 1 });
