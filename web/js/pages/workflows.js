// Workflows: the categories and groups the user may see, starting a group with its global
// inputs, the runs with their steps, and reloading, change detection and package installs.
import { h } from "../lib/dom.js";
import { randomId } from "../lib/text.js";
import { CategoryPermission, Permission, may, mayAny, mayInCategory } from "../permissions.js";
import { Send } from "../protocol.js";
import { installState } from "../state/workflows.js";
import { field, inputType } from "../views/forms.js";
import { runView } from "../views/run.js";

function visibleCategories(state) {
  return state.categories
    .filter((entry) => mayInCategory(state, CategoryPermission.View, entry.category))
    .sort((a, b) => a.category.localeCompare(b.category));
}

const INSTALL_NOTES = { running: "Installing…", failed: "The last installation failed.", finished: "Installed." };

function installNote(install) {
  return install && h("span", { class: `note install-${install}` }, INSTALL_NOTES[install]);
}

function toolbar(ctx) {
  const { state } = ctx;
  const lookForChanges = may(state, Permission.LookForCategoryChanges) && h("button", {
    type: "button", onclick: () => ctx.send(Send.LookForCategoryChanges, {}, "categoryChanges"),
  }, "Look for changes");
  const installGlobal = may(state, Permission.InstallGlobalPackages) && [
    h("button", {
      type: "button", disabled: state.globalInstall === "running",
      onclick: () => ctx.send(Send.InstallGlobalPackages, {}),
    }, "Install global packages"),
    installNote(state.globalInstall),
  ];
  if (!lookForChanges && !installGlobal) return null;
  return h("div", { class: "toolbar" }, lookForChanges, installGlobal);
}

// extra: further controls of the group, shown beside the start button.
function startForm(ctx, category, group, name, extra) {
  const inputs = group.globalInputs ?? [];
  return h("form", {
    class: "start-form",
    onsubmit: (event) => {
      event.preventDefault();
      const data = new FormData(event.target);
      const rememberId = randomId();
      const sent = ctx.send(Send.StartGroupTask, {
        category,
        id: group.id,
        groupName: name,
        description: String(data.get("description") ?? ""),
        numberOfSteps: group.tasks.length,
        rememberId,
        globalInputs: inputs.map(({ parameterName }) => ({ parameterName, value: String(data.get(`global:${parameterName}`) ?? "") })),
      }, `start:${rememberId}`);
      if (sent) event.target.reset();
    },
  },
  inputs.map((input) => field(input.displayName || input.parameterName, {
    name: `global:${input.parameterName}`, type: inputType(input.type), required: true,
  })),
  field("Description", { name: "description" }),
  h("div", { class: "actions" },
    h("button", { type: "submit", class: "primary", "aria-label": `Start ${name}` }, "Start"),
    extra));
}

function timeLimitNote(task) {
  return typeof task.timeoutSeconds === "number" && task.timeoutSeconds > 0 && ` (time limit ${task.timeoutSeconds} s)`;
}

function groupCard(ctx, category, group) {
  const { state } = ctx;
  const name = group.name || group.id;
  const tasks = group.tasks ?? [];
  const install = installState(state, category, group.id);
  const installControls = mayInCategory(state, CategoryPermission.InstallPackages, category) && [
    h("button", {
      type: "button", "aria-label": `Install packages of ${name}`, disabled: install === "running",
      onclick: () => ctx.send(Send.InstallGroupPackages, { category, groupId: group.id }),
    }, "Install packages"),
    installNote(install),
  ];
  const mayStart = tasks.length > 0 && mayInCategory(state, CategoryPermission.NewTask, category);
  return h("article", { key: `group:${group.id}`, class: "card group", "aria-label": name },
    h("h3", {}, name),
    h("ol", { class: "task-names" }, tasks.map((task, index) => h("li", { key: index }, task.name || `Step ${index + 1}`, timeLimitNote(task)))),
    mayStart ? startForm(ctx, category, group, name, installControls) : installControls && h("div", { class: "actions" }, installControls));
}

function categorySection(ctx, entry) {
  const { state } = ctx;
  const { category } = entry;
  const reloading = state.reloading.has(category);
  return h("section", { key: `category:${category}`, class: "category", "aria-label": category },
    h("div", { class: "section-head" },
      h("h2", {}, category),
      mayInCategory(state, CategoryPermission.Reload, category) && h("button", {
        type: "button", "aria-label": `Reload ${category}`, disabled: reloading,
        onclick: () => ctx.send(Send.ReloadCategory, { category }, `reload:${category}`),
      }, reloading ? "Reloading…" : "Reload")),
    h("div", { class: "groups" }, entry.groups.map((group) => groupCard(ctx, category, group))));
}

export const page = {
  path: "workflows",
  title: "Workflows",
  allowed: (state) => visibleCategories(state).length > 0 ||
    mayAny(state, [Permission.LookForCategoryChanges, Permission.InstallGlobalPackages]),
  render(ctx) {
    const { state } = ctx;
    ctx.ui.sentFor ??= new Map();
    const categories = visibleCategories(state);
    const shown = new Set(categories.map((entry) => entry.category));
    const runs = [...state.runs.values()]
      .filter((run) => shown.has(run.Category))
      .sort((a, b) => (a.StartedAt < b.StartedAt ? 1 : -1));
    return [
      h("div", { class: "page-head" }, h("h1", { tabindex: "-1" }, "Workflows"), toolbar(ctx)),
      categories.length
        ? categories.map((entry) => categorySection(ctx, entry))
        : h("p", { class: "empty" }, "There are no workflows that you may see."),
      h("section", { class: "runs", "aria-labelledby": "runs-heading" },
        h("h2", { id: "runs-heading" }, "Runs"),
        runs.length ? runs.map((run) => runView(ctx, run)) : h("p", { class: "empty" }, "Nothing has run yet.")),
    ];
  },
};
