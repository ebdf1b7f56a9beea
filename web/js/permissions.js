// Permission identifiers and what the console offers for each. The server checks every command
// again; the console only leaves out what the signed-in user's role does not allow.

export const Permission = Object.freeze({
  EquipmentDocumentation: "equipment_documentation.view",
  GroupTasksLog: "group_tasks.history",
  InstallGlobalPackages: "group_tasks.install_global_python_packages",
  LookForCategoryChanges: "group_tasks.checking_for_category_group_changes",
  ChangeUserRole: "all_users.action.change_role",
  DeleteUser: "all_users.action.delete_user",
  DeactivateUser: "all_users.action.user_deactivation",
  CreateUser: "all_users.create_new_user",
  UseScanners: "scanner.use_scanners",
  CreateRole: "admin_area.roles.create_new_role",
  UpdateRole: "admin_area.roles.update_role",
  DeleteRole: "admin_area.roles.delete_role",
  MoveRole: "admin_area.roles.move_role_up_down",
  SystemLog: "admin_area.logs",
  ApiKeys: "user_profile.api_keys",
});

// Per-category permissions: "XY" stands for the category name in lower case.
export const CategoryPermission = Object.freeze({
  View: "group_tasks.overview.XY.view",
  NewTask: "group_tasks.overview.XY.new_task",
  Reload: "group_tasks.overview.XY.reload_group_config",
  InstallPackages: "group_tasks.overview.XY.install_python_packages",
});

// The fixed permissions as the roles page lists them, by area.
export const SYSTEM_PERMISSION_GROUPS = [
  { area: "Users", permissions: [
    [Permission.CreateUser, "Create users"],
    [Permission.ChangeUserRole, "Change a user's role"],
    [Permission.DeactivateUser, "Deactivate users"],
    [Permission.DeleteUser, "Delete users"],
  ] },
  { area: "Roles", permissions: [
    [Permission.CreateRole, "Create roles"],
    [Permission.UpdateRole, "Edit roles"],
    [Permission.MoveRole, "Reorder roles"],
    [Permission.DeleteRole, "Delete roles"],
  ] },
  { area: "Workflows", permissions: [
    [Permission.LookForCategoryChanges, "Look for changes in the groups folder"],
    [Permission.InstallGlobalPackages, "Install the global Python packages"],
    [Permission.GroupTasksLog, "Read the group tasks log"],
  ] },
  { area: "Other", permissions: [
    [Permission.SystemLog, "Read the system log"],
    [Permission.UseScanners, "Use scanners"],
    [Permission.ApiKeys, "Use API keys"],
    [Permission.EquipmentDocumentation, "View equipment documentation"],
  ] },
];

// The columns of the per-category grid.
export const CATEGORY_PERMISSION_COLUMNS = [
  [CategoryPermission.View, "View"],
  [CategoryPermission.NewTask, "Start"],
  [CategoryPermission.Reload, "Reload and act on steps"],
  [CategoryPermission.InstallPackages, "Install packages"],
];

export function forCategory(template, category) {
  return template.replace("XY", category.toLowerCase());
}

export function may(state, permission) {
  return state.me.permissions.has(permission);
}

export function mayInCategory(state, template, category) {
  return may(state, forCategory(template, category));
}

export function mayAny(state, permissions) {
  return permissions.some((permission) => may(state, permission));
}
