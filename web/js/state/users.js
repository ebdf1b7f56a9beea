// Every user as all dashboards see them, with who is online and the number of open connections.
import { NewUserRefusal, Receive } from "../protocol.js";
import { awaited, setFeedback } from "./outcomes.js";

const NEVER = "0001-01-01T00:00:00Z";

export function fromInit(state, init) {
  state.users = new Map((init.AllUsers ?? []).map((user) => [user.Id, { ...user }]));
  state.connectionCount = null;
  state.createdUserCount = 0;
}

function withUser(state, id, change) {
  const user = state.users.get(id);
  if (user) change(user);
}

export const handlers = {
  [Receive.Presence](state, body) {
    state.connectionCount = body.WebSocketUsersCount;
    withUser(state, body.UserId, (user) => {
      user.ConnectionStatus = body.ConnectionStatus;
      user.LastOnline = body.LastOnline;
    });
  },
  [Receive.AvatarChanged](state, body) {
    withUser(state, body.UserId, (user) => { user.Avatar = body.Avatar; });
  },
  [Receive.ProfileUpdated](state, body) {
    const changes = body.Changes ?? {};
    if ("Username" in changes) withUser(state, body.UserId, (user) => { user.Username = changes.Username; });
  },
  [Receive.UserRoleChanged](state, body) {
    withUser(state, body.UserId, (user) => { user.RoleId = body.RoleId; });
  },
  [Receive.UserCreated](state, body) {
    if ("Result" in body) {
      // A refusal reaches only the session that asked.
      const text = body.Result === NewUserRefusal.EmailTaken
        ? "That e-mail address belongs to another account." : "That user name is already taken.";
      setFeedback(state, "createUser", "error", text);
      return;
    }
    state.users.set(body.Id, {
      Id: body.Id, RoleId: body.RoleId, Avatar: "", Username: body.Username,
      ConnectionStatus: body.ConnectionStatus, Deactivated: body.Deactivated, LastOnline: NEVER,
    });
    if (awaited(state, `createUser:${body.Username}`)) {
      state.createdUserCount += 1;
      setFeedback(state, "createUser", "success", `${body.Username} can now sign in.`);
    }
  },
  [Receive.UserDeleted](state, body) {
    state.users.delete(body.UserId);
  },
  [Receive.UserDeactivation](state, body) {
    withUser(state, body.UserId, (user) => { user.Deactivated = body.Deactivated; });
  },
};
