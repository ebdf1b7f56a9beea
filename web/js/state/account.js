// The signed-in user: name, e-mail, sessions and the permissions of their role.
import { ProfileRefusal, Receive } from "../protocol.js";
import { awaited, setFeedback } from "./outcomes.js";

export function fromInit(state, init) {
  const user = init.User ?? {};
  state.me = {
    id: user.Id ?? "",
    roleId: user.RoleId ?? "",
    username: user.Username ?? "",
    email: user.Email ?? "",
    sessions: user.Sessions ?? [],
    permissions: new Set(user.Permissions ?? []),
  };
}

const PROFILE_REFUSALS = {
  [ProfileRefusal.UsernameTaken]: ["profile", "That user name is already taken."],
  [ProfileRefusal.EmailTaken]: ["profile", "That e-mail address belongs to another account."],
  [ProfileRefusal.WrongPassword]: ["password", "The current password is wrong."],
};

function addAll(set, items) {
  for (const item of items ?? []) set.add(item);
}

function deleteAll(set, items) {
  for (const item of items ?? []) set.delete(item);
}

export const handlers = {
  [Receive.Sessions](state, sessions) {
    state.me.sessions = sessions ?? [];
  },
  [Receive.ProfileUpdated](state, body) {
    if (body.UserId !== state.me.id) return;
    if ("Result" in body) {
      if (body.Result === ProfileRefusal.WrongPassword) awaited(state, "passwordChange");
      const [form, text] = PROFILE_REFUSALS[body.Result] ?? ["profile", "The profile was not changed."];
      setFeedback(state, form, "error", text);
      return;
    }
    const changes = body.Changes ?? {};
    if ("Username" in changes) state.me.username = changes.Username;
    if ("Email" in changes) state.me.email = changes.Email;
    if (awaited(state, "profile")) setFeedback(state, "profile", "success", "Your profile was saved.");
  },
  [Receive.UserRoleChanged](state, body) {
    // Only the user whose role changed is sent the new permissions.
    if (body.UserId !== state.me.id || !("Permissions" in body)) return;
    state.me.roleId = body.RoleId;
    state.me.permissions = new Set(body.Permissions ?? []);
  },
  [Receive.OwnRolePermissionsChanged](state, changes) {
    addAll(state.me.permissions, changes.AddedPermissions);
    deleteAll(state.me.permissions, changes.RemovedPermissions);
  },
  [Receive.RoleDeleted](state, body) {
    // The users of a deleted role keep its id and hold no permission any more.
    if (body.RoleId === state.me.roleId) state.me.permissions = new Set();
  },
  [Receive.CategoryReloaded](state, body) {
    deleteAll(state.me.permissions, body.RemovedPermissions);
  },
  [Receive.CategoryChanges](state, body) {
    if (body.MasterRoleId && body.MasterRoleId === state.me.roleId) addAll(state.me.permissions, body.AddedPermissions);
    deleteAll(state.me.permissions, body.RemovedPermissions);
  },
  [Receive.NoPermission](state, body, events) {
    events.notify("You are not allowed to do that.", "error");
  },
};
