// The roles in their order and the permissions each one holds.
import { Receive } from "../protocol.js";
import { awaited, setFeedback } from "./outcomes.js";

export function fromInit(state, init) {
  state.roles = [...(init.AllRoles ?? [])];
  sortRoles(state);
  state.rolePermissions = new Map((init.AdminArea?.RolesPermissions ?? [])
    .map((entry) => [entry.RoleId, new Set(entry.Permissions ?? [])]));
}

function sortRoles(state) {
  state.roles.sort((a, b) => a.SortingOrder - b.SortingOrder);
}

export function permissionsOf(state, roleId) {
  if (!state.rolePermissions.has(roleId)) state.rolePermissions.set(roleId, new Set());
  return state.rolePermissions.get(roleId);
}

function removeEverywhere(state, permissions) {
  for (const held of state.rolePermissions.values()) {
    for (const permission of permissions ?? []) held.delete(permission);
  }
}

// The server moves a role one place and shifts the neighbour; direction 1 is towards the end.
function moveRole(state, roleId, direction) {
  const role = state.roles.find((candidate) => candidate.Id === roleId);
  if (!role) return;
  const current = role.SortingOrder;
  const target = direction === 1 ? current + 1 : current - 1;
  for (const other of state.roles) {
    if (target < current && other.SortingOrder >= target && other.SortingOrder < current) other.SortingOrder += 1;
    if (target > current && other.SortingOrder > current && other.SortingOrder <= target) other.SortingOrder -= 1;
  }
  role.SortingOrder = target;
  sortRoles(state);
}

export const handlers = {
  [Receive.RoleCreated](state, role, events) {
    state.roles.push({ ...role });
    sortRoles(state);
    permissionsOf(state, role.Id);
    if (awaited(state, "createRole")) events.navigate(`#/roles/${role.Id}`);
  },
  [Receive.RoleUpdated](state, body) {
    const changes = body.Changes ?? {};
    const role = state.roles.find((candidate) => candidate.Id === body.RoleId);
    if (role && "DisplayName" in changes) role.DisplayName = changes.DisplayName;
    if (role && "Description" in changes) role.Description = changes.Description;
    const held = permissionsOf(state, body.RoleId);
    for (const permission of changes.AddedPermissions ?? []) held.add(permission);
    for (const permission of changes.RemovedPermissions ?? []) held.delete(permission);
    // Only the session that made the change is told the result.
    if (!("Result" in body)) return;
    if (body.Result.DisplayName === 1) setFeedback(state, `role:${body.RoleId}`, "error", "Another role already has that name.");
    else if ("DisplayName" in changes || "Description" in changes) setFeedback(state, `role:${body.RoleId}`, "success", "Saved.");
  },
  [Receive.RoleMoved](state, body) {
    moveRole(state, body.RoleId, Math.trunc(body.Direction));
  },
  [Receive.RoleDeleted](state, body) {
    const role = state.roles.find((candidate) => candidate.Id === body.RoleId);
    if (!role) return;
    state.roles = state.roles.filter((candidate) => candidate !== role);
    for (const other of state.roles) if (other.SortingOrder > role.SortingOrder) other.SortingOrder -= 1;
    state.rolePermissions.delete(role.Id);
  },
  [Receive.CategoryReloaded](state, body) {
    removeEverywhere(state, body.RemovedPermissions);
  },
  [Receive.CategoryChanges](state, body) {
    removeEverywhere(state, body.RemovedPermissions);
    if (body.MasterRoleId) {
      const held = permissionsOf(state, body.MasterRoleId);
      for (const permission of body.AddedPermissions ?? []) held.add(permission);
    }
  },
};
