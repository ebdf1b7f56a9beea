// Roles: the role list in its order, and for the chosen role its name and description, its place
// in the order, and its permissions (the fixed ones by area, the workflow ones as a grid of
// categories).
import { h } from "../lib/dom.js";
import { byteLength } from "../lib/text.js";
import {
  CATEGORY_PERMISSION_COLUMNS, Permission, SYSTEM_PERMISSION_GROUPS, forCategory, may, mayAny,
} from "../permissions.js";
import { Send } from "../protocol.js";
import { expect } from "../state/outcomes.js";
import { confirmButton, feedbackLine, field, textAreaField } from "../views/forms.js";

function heldBy(state, roleId) {
  return state.rolePermissions.get(roleId) ?? new Set();
}

function detailsForm(ctx, role) {
  const { state } = ctx;
  const form = `role:${role.Id}`;
  return h("form", {
    class: "role-details",
    onsubmit: (event) => {
      event.preventDefault();
      const data = new FormData(event.target);
      const name = String(data.get("name")).trim();
      const description = String(data.get("description"));
      const changes = {};
      if (name !== role.DisplayName) {
        if (byteLength(name) < 3 || byteLength(name) > 30) {
          ctx.feedback(form, "error", "A role name has 3 to 30 characters.");
          return;
        }
        changes.DisplayName = name;
      }
      if (description !== role.Description) changes.Description = description;
      if (!Object.keys(changes).length) {
        ctx.feedback(form, "info", "Nothing has changed.");
        return;
      }
      if (ctx.send(Send.UpdateRole, { RoleId: role.Id, Changes: changes })) ctx.feedback(form, null);
    },
  },
  feedbackLine(state.feedback[form]),
  field("Name", { name: "name", defaultValue: role.DisplayName, required: true }),
  textAreaField("Description", { name: "description", defaultValue: role.Description, rows: 2 }),
  h("button", { type: "submit", class: "primary" }, "Save"));
}

function orderAndDelete(ctx, role) {
  const { state } = ctx;
  const place = state.roles.indexOf(role);
  return h("div", { class: "actions" },
    may(state, Permission.MoveRole) && [
      h("button", {
        type: "button", "aria-label": `Move ${role.DisplayName} up`, disabled: place === 0,
        onclick: () => ctx.send(Send.MoveRole, { RoleId: role.Id, Direction: -1 }),
      }, "Move up"),
      h("button", {
        type: "button", "aria-label": `Move ${role.DisplayName} down`, disabled: place === state.roles.length - 1,
        onclick: () => ctx.send(Send.MoveRole, { RoleId: role.Id, Direction: 1 }),
      }, "Move down"),
    ],
    may(state, Permission.DeleteRole) && confirmButton(ctx, {
      id: `delete:${role.Id}`, label: "Delete", name: role.DisplayName,
      question: `Delete ${role.DisplayName}? Its users keep no permission.`,
      onConfirm: () => {
        ctx.send(Send.DeleteRole, { RoleId: role.Id });
        ctx.navigate("#/roles");
      },
    }));
}

function permissionToggle(ctx, role, permission, label, { labelled = true } = {}) {
  const mayUpdate = may(ctx.state, Permission.UpdateRole);
  const box = h("input", {
    type: "checkbox",
    checked: heldBy(ctx.state, role.Id).has(permission),
    disabled: !mayUpdate,
    "aria-label": labelled ? null : label,
    onchange: (event) => ctx.send(Send.UpdateRole, {
      RoleId: role.Id,
      Changes: event.target.checked ? { AddedPermissions: [permission] } : { RemovedPermissions: [permission] },
    }),
  });
  return labelled ? h("label", { class: "check" }, box, h("span", {}, label)) : box;
}

function systemPermissions(ctx, role) {
  return SYSTEM_PERMISSION_GROUPS.map(({ area, permissions }) => h("fieldset", { key: area, class: "permission-group" },
    h("legend", {}, area),
    permissions.map(([permission, label]) => h("div", { key: permission, class: "permission" },
      permissionToggle(ctx, role, permission, label),
      h("code", {}, permission)))));
}

function categoryGrid(ctx, role) {
  const categories = [...ctx.state.categories].sort((a, b) => a.category.localeCompare(b.category));
  if (!categories.length) return null;
  return h("div", { class: "table-wrap" },
    h("table", { class: "grid" },
      h("caption", {}, "Workflow permissions by category"),
      h("thead", {}, h("tr", {},
        h("th", { scope: "col" }, "Category"),
        CATEGORY_PERMISSION_COLUMNS.map(([template, label]) => h("th", { scope: "col", key: template }, label)))),
      h("tbody", {}, categories.map(({ category }) => h("tr", { key: category },
        h("th", { scope: "row" }, category),
        CATEGORY_PERMISSION_COLUMNS.map(([template, label]) => h("td", { key: template },
          permissionToggle(ctx, role, forCategory(template, category), `${label}: ${category}`, { labelled: false }))))))));
}

// Permissions a role holds that the console has no label for, such as those of categories no
// longer loaded; they can only be taken away.
function otherPermissions(ctx, role) {
  const known = new Set(SYSTEM_PERMISSION_GROUPS.flatMap(({ permissions }) => permissions.map(([permission]) => permission)));
  for (const { category } of ctx.state.categories) {
    for (const [template] of CATEGORY_PERMISSION_COLUMNS) known.add(forCategory(template, category));
  }
  const others = [...heldBy(ctx.state, role.Id)].filter((permission) => !known.has(permission)).sort();
  if (!others.length) return null;
  return h("fieldset", { class: "permission-group" },
    h("legend", {}, "Other permissions"),
    others.map((permission) => h("div", { key: permission, class: "permission" },
      permissionToggle(ctx, role, permission, permission))));
}

function roleEditor(ctx, role) {
  const { state } = ctx;
  return h("section", { key: role.Id, class: "card role-editor", "aria-labelledby": "role-heading" },
    h("h2", { id: "role-heading" }, role.DisplayName, role.Master && h("span", { class: "badge" }, "Master role")),
    may(state, Permission.UpdateRole)
      ? detailsForm(ctx, role)
      : role.Description && h("p", { class: "description" }, role.Description),
    orderAndDelete(ctx, role),
    h("h3", {}, "Permissions"),
    h("div", { class: "permission-groups" }, systemPermissions(ctx, role), otherPermissions(ctx, role)),
    categoryGrid(ctx, role));
}

export const page = {
  path: "roles",
  title: "Roles",
  allowed: (state) => mayAny(state, [Permission.CreateRole, Permission.UpdateRole, Permission.MoveRole,
    Permission.DeleteRole]),
  render(ctx) {
    const { state } = ctx;
    const chosen = state.roles.find((role) => role.Id === ctx.route.args[0]) ?? state.roles[0];
    return [
      h("div", { class: "page-head" },
        h("h1", { tabindex: "-1" }, "Roles"),
        may(state, Permission.CreateRole) && h("div", { class: "toolbar" },
          h("button", { type: "button", onclick: () => ctx.send(Send.CreateRole, {}, "createRole") }, "New role"))),
      h("div", { class: "roles-layout" },
        h("nav", { class: "role-list", "aria-label": "Role list" },
          h("ol", {}, state.roles.map((role) => h("li", { key: role.Id },
            h("a", { href: `#/roles/${role.Id}`, "aria-current": role === chosen ? "true" : null }, role.DisplayName))))),
        chosen ? roleEditor(ctx, chosen) : h("p", { class: "empty" }, "There are no roles.")),
    ];
  },
};
