// Users: every account with its role and state; creating, changing the role of, deactivating and
// deleting accounts as the role allows.
import { h } from "../lib/dom.js";
import { base64, byteLength } from "../lib/text.js";
import { formatTime } from "../lib/time.js";
import { Permission, may, mayAny } from "../permissions.js";
import { Send } from "../protocol.js";
import { expect } from "../state/outcomes.js";
import { avatar, confirmButton, feedbackLine, field, selectBox, selectField } from "../views/forms.js";

function roleOptions(state) {
  return state.roles.map((role) => [role.Id, role.DisplayName]);
}

function createForm(ctx) {
  const { state } = ctx;
  return h("form", {
    // A new form after each user created by this console, so that it starts empty.
    key: `new-user:${state.createdUserCount}`,
    class: "card", "aria-labelledby": "new-user-heading",
    onsubmit: (event) => {
      event.preventDefault();
      const data = new FormData(event.target);
      const username = String(data.get("username")).trim();
      const password = String(data.get("password"));
      if (byteLength(username) < 2 || byteLength(username) > 20) {
        ctx.feedback("createUser", "error", "A user name has 2 to 20 characters.");
      } else if (byteLength(password) < 6 || byteLength(password) > 64) {
        ctx.feedback("createUser", "error", "A password has 6 to 64 characters.");
      } else if (ctx.send(Send.CreateUser, {
        Username: username, Email: String(data.get("email")).trim(), Password: base64(password), RoleId: String(data.get("role")),
      })) {
        expect(state, `createUser:${username}`);
        ctx.feedback("createUser", null);
      }
    },
  },
  h("h2", { id: "new-user-heading" }, "New user"),
  feedbackLine(state.feedback.createUser),
  h("div", { class: "form-grid" },
    field("Username", { name: "username", required: true, maxlength: 20, autocomplete: "off" }),
    field("E-mail", { name: "email", type: "email", required: true, autocomplete: "off" }),
    field("Password", { name: "password", type: "password", required: true, autocomplete: "new-password" }),
    selectField("Role", { name: "role", required: true }, roleOptions(state))),
  h("button", { type: "submit", class: "primary" }, "Create user"));
}

function roleCell(ctx, user) {
  const { state } = ctx;
  const role = state.roles.find((candidate) => candidate.Id === user.RoleId);
  if (!may(state, Permission.ChangeUserRole)) return role?.DisplayName ?? "No role";
  const options = roleOptions(state);
  if (!role) options.unshift([user.RoleId, "No role"]);
  return selectBox({
    "aria-label": `Role of ${user.Username}`, value: user.RoleId,
    onchange: (event) => ctx.send(Send.ChangeUserRole, { UserId: user.Id, RoleId: event.target.value }),
  }, options);
}

function stateCell(user) {
  if (user.Deactivated) return h("span", { class: "badge status-4" }, "Deactivated");
  if (user.ConnectionStatus === 1) return h("span", { class: "badge status-1" }, "Online");
  return h("span", { class: "muted" }, `Last online: ${formatTime(user.LastOnline)}`);
}

function actionsCell(ctx, user) {
  const { state } = ctx;
  return h("div", { class: "actions" },
    may(state, Permission.DeactivateUser) && h("button", {
      type: "button", "aria-label": `${user.Deactivated ? "Reactivate" : "Deactivate"} ${user.Username}`,
      onclick: () => ctx.send(Send.SetUserDeactivated, { UserId: user.Id, Deactivation: !user.Deactivated }),
    }, user.Deactivated ? "Reactivate" : "Deactivate"),
    may(state, Permission.DeleteUser) && confirmButton(ctx, {
      id: `delete:${user.Id}`, label: "Delete", name: user.Username,
      question: `Delete ${user.Username} and sign them out everywhere?`,
      onConfirm: () => ctx.send(Send.DeleteUser, { UserId: user.Id }),
    }));
}

export const page = {
  path: "users",
  title: "Users",
  allowed: (state) => mayAny(state, [Permission.CreateUser, Permission.ChangeUserRole,
    Permission.DeactivateUser, Permission.DeleteUser]),
  render(ctx) {
    const { state } = ctx;
    const users = [...state.users.values()].sort((a, b) => a.Username.localeCompare(b.Username));
    const mayAct = mayAny(state, [Permission.DeactivateUser, Permission.DeleteUser]);
    return [
      h("div", { class: "page-head" }, h("h1", { tabindex: "-1" }, "Users")),
      may(state, Permission.CreateUser) && createForm(ctx),
      h("div", { class: "table-wrap" },
        h("table", { class: "users" },
          h("caption", {}, `${users.length} ${users.length === 1 ? "user" : "users"}`),
          h("thead", {}, h("tr", {},
            h("th", { scope: "col" }, "Name"), h("th", { scope: "col" }, "Role"), h("th", { scope: "col" }, "State"),
            mayAct && h("th", { scope: "col" }, "Actions"))),
          h("tbody", {}, users.map((user) => h("tr", { key: user.Id },
            h("th", { scope: "row" }, h("span", { class: "user-name" }, avatar(user), user.Username)),
            h("td", {}, roleCell(ctx, user)),
            h("td", {}, stateCell(user)),
            mayAct && h("td", {}, actionsCell(ctx, user))))))),
    ];
  },
};
