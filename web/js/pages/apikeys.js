// API keys: the user's keys with their use, creating one (its key is shown once, to copy) and
// deleting one.
import { h } from "../lib/dom.js";
import { formatTime } from "../lib/time.js";
import { Permission, may } from "../permissions.js";
import { Send } from "../protocol.js";
import { expect } from "../state/outcomes.js";
import { confirmButton, field } from "../views/forms.js";

async function copy(ctx, token, input) {
  try {
    await navigator.clipboard.writeText(token);
  } catch {
    // The clipboard interface is missing where the page is not a secure context.
    input.select();
    if (!document.execCommand("copy")) {
      ctx.notify("The key could not be copied; select it and copy it yourself.", "error");
      return;
    }
  }
  ctx.notify("Copied the key.", "success");
}

function newKeyPanel(ctx, key) {
  return h("section", { class: "card new-key", "aria-labelledby": "new-key-heading" },
    h("h2", { id: "new-key-heading" }, `New key: ${key.name}`),
    h("p", {}, "Copy the key now: it is shown only this once."),
    h("div", { class: "copy-row" },
      h("input", { class: "mono", readonly: true, value: key.token, "aria-label": "New API key", onfocus: (event) => event.target.select() }),
      h("button", { type: "button", class: "primary", onclick: (event) => copy(ctx, key.token, event.target.previousElementSibling) }, "Copy")),
    h("button", { type: "button", onclick: () => { ctx.state.newApiKey = null; ctx.refresh(); } }, "Done"));
}

function createForm(ctx) {
  return h("form", {
    class: "inline-form",
    onsubmit: (event) => {
      event.preventDefault();
      const name = String(new FormData(event.target).get("name")).trim();
      if (ctx.send(Send.CreateApiKey, { Name: name })) {
        expect(ctx.state, `apiKey:${name}`);
        event.target.reset();
      }
    },
  },
  field("Name", { name: "name", required: true, placeholder: "for example: nightly import" }),
  h("button", { type: "submit", class: "primary" }, "Create key"));
}

export const page = {
  path: "api-keys",
  title: "API keys",
  allowed: (state) => may(state, Permission.ApiKeys),
  // A new key's token stays on screen only until the page is left.
  leave(state) {
    state.newApiKey = null;
  },
  render(ctx) {
    const { state } = ctx;
    const keys = [...state.apiKeys].sort((a, b) => a.Name.localeCompare(b.Name));
    return [
      h("div", { class: "page-head" }, h("h1", { tabindex: "-1" }, "API keys")),
      h("p", { class: "muted" }, "Scripts start workflows with a key in the header ",
        h("code", {}, "X-Api-Key"), " of ", h("code", {}, `POST ${location.origin}/v1/grouptasks/start`), "."),
      createForm(ctx),
      state.newApiKey && newKeyPanel(ctx, state.newApiKey),
      keys.length === 0
        ? h("p", { class: "empty" }, "You have no API keys.")
        : h("div", { class: "table-wrap" },
          h("table", { class: "api-keys" },
            h("caption", {}, "Your keys"),
            h("thead", {}, h("tr", {},
              ["Name", "Uses", "Last used", "Created", "Actions"].map((title) => h("th", { scope: "col", key: title }, title)))),
            h("tbody", {}, keys.map((key) => h("tr", { key: key.Id, "data-key-id": key.Id },
              h("th", { scope: "row" }, key.Name || "(no name)"),
              h("td", { class: "usage-count" }, String(key.UsageCount)),
              h("td", {}, formatTime(key.LastUsed)),
              h("td", {}, formatTime(key.CreatedAt)),
              h("td", {}, confirmButton(ctx, {
                id: `delete:${key.Id}`, label: "Delete", name: key.Name,
                question: `Delete the key ${key.Name}? Scripts using it stop working.`,
                onConfirm: () => ctx.send(Send.DeleteApiKey, { Id: key.Id }),
              })))))))
    ];
  },
};
