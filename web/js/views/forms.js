// Building blocks shared by the pages: labelled fields, outcome lines, status badges and a
// delete button that asks once more.
import { h } from "../lib/dom.js";
import { Status } from "../protocol.js";

// A field labelled by the text before it; the label is keyed by the field's name.
export function field(label, props) {
  return h("label", { class: "field", key: `field:${props.name}` },
    h("span", { class: "field-label" }, label),
    h("input", props));
}

export function textAreaField(label, props) {
  return h("label", { class: "field", key: `field:${props.name}` },
    h("span", { class: "field-label" }, label),
    h("textarea", props));
}

// options: [value, text] pairs.
export function selectField(label, props, options) {
  return h("label", { class: "field", key: `field:${props.name}` },
    h("span", { class: "field-label" }, label),
    selectBox(props, options));
}

export function selectBox(props, options) {
  return h("select", props, options.map(([value, text]) => h("option", { value, key: value }, text)));
}

export function feedbackLine(feedback) {
  if (!feedback) return null;
  return h("p", { class: `feedback ${feedback.kind}`, role: feedback.kind === "error" ? "alert" : "status" }, feedback.text);
}

// What the input types of group definitions become in the page.
const INPUT_TYPES = new Set(["text", "number", "email", "password", "date", "time", "url"]);

export function inputType(type) {
  return INPUT_TYPES.has(type) ? type : "text";
}

const STATUS_TEXT = {
  [Status.Finished]: "Finished",
  [Status.Running]: "Running",
  [Status.Canceled]: "Canceled",
  [Status.Failed]: "Failed",
  [Status.InputRequired]: "Waiting for input",
  [Status.Paused]: "Paused",
  [Status.UndoEnded]: "Undone",
};

export function statusBadge(status) {
  return h("span", { class: `badge status-${status}` }, STATUS_TEXT[status] ?? `Status ${status}`);
}

// A destructive button that turns into a question with a confirming button and "Cancel".
// ctx.ui.confirming names the one thing being asked about on the page.
export function confirmButton(ctx, { id, label, name, question, onConfirm }) {
  if (ctx.ui.confirming !== id) {
    return h("button", {
      type: "button", class: "danger", "aria-label": `${label} ${name}`,
      onclick: () => { ctx.ui.confirming = id; ctx.refresh(); },
    }, label);
  }
  const close = () => { ctx.ui.confirming = null; ctx.refresh(); };
  return h("span", { class: "confirm", role: "group", "aria-label": question },
    h("span", {}, question),
    h("button", { type: "button", class: "danger", onclick: () => { close(); onConfirm(); } }, `Yes, ${label.toLowerCase()}`),
    h("button", { type: "button", onclick: close }, "Cancel"));
}

export function avatar(user, size = "small") {
  if (user?.Avatar) {
    return h("img", { class: `avatar ${size}`, src: `/avatars/${encodeURIComponent(user.Avatar)}`, alt: "" });
  }
  // The initial is drawn by the style sheet, so that it is no part of the text beside it.
  return h("span", { class: `avatar ${size} initial`, "aria-hidden": "true", "data-initial": (user?.Username ?? "?").slice(0, 1).toUpperCase() });
}

export function userName(state, id) {
  return state.users.get(id)?.Username ?? "an unknown user";
}
