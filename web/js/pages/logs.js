// Logs: one day of the system log or the group tasks log, with its texts in the chosen language.
import { h } from "../lib/dom.js";
import { formatTime, logDay } from "../lib/time.js";
import { readLog } from "../net/api.js";
import { Permission, may } from "../permissions.js";
import { selectField } from "../views/forms.js";

const LOGS = [
  { type: "s", name: "System", permission: Permission.SystemLog },
  { type: "g", name: "Group tasks", permission: Permission.GroupTasksLog },
];

const LANGUAGES = [["en", "English"], ["de", "Deutsch"]];
const LANGUAGE_KEY = "stepdeck.logLanguage";

function wanted(ui) {
  return `${ui.type}|${ui.day}|${ui.lang}`;
}

async function load(ctx) {
  const { ui } = ctx;
  const asked = wanted(ui);
  ui.loading = asked;
  ctx.refresh();
  try {
    const answer = await readLog(ctx.token, ui.type, ui.day, ui.lang);
    if (answer.status) {
      ui.error = answer.status === 401 ? "You may not read this log." : "The log could not be read.";
    } else {
      ui.error = null;
      ui.entries = answer.logs;
      ui.days = answer.days;
    }
  } catch (error) {
    ui.error = error.message;
  }
  ui.loaded = asked;
  ui.loading = null;
  // The choice changed while the answer was on its way.
  if (wanted(ui) !== asked) load(ctx);
  else ctx.refresh();
}

function choose(ctx, change) {
  Object.assign(ctx.ui, change);
  if (change.lang) localStorage.setItem(LANGUAGE_KEY, change.lang);
  if (!ctx.ui.loading) load(ctx);
}

// Data values that are user ids read better as the user's name.
function dataValue(state, { Type, Value }) {
  const user = /userid$/i.test(Type) ? state.users.get(Value) : null;
  return user ? `${user.Username}` : Value;
}

function entriesTable(ctx) {
  const { state, ui } = ctx;
  if (!ui.entries?.length) return h("p", { class: "empty" }, "Nothing was logged on this day.");
  return h("div", { class: "table-wrap" },
    h("table", { class: "log-entries" },
      h("caption", {}, `${ui.entries.length} ${ui.entries.length === 1 ? "entry" : "entries"}`),
      h("thead", {}, h("tr", {},
        h("th", { scope: "col" }, "Time"), h("th", { scope: "col" }, "Message"), h("th", { scope: "col" }, "Details"))),
      h("tbody", {}, ui.entries.map((entry, index) => h("tr", { key: index },
        h("td", { class: "nowrap" }, formatTime(entry.Time)),
        h("td", {}, entry.Message),
        h("td", {}, (entry.LogData ?? []).map((data, at) => h("span", { class: "data", key: at },
          h("span", { class: "muted" }, `${data.Type}: `), dataValue(state, data)))))))));
}

export const page = {
  path: "logs",
  title: "Logs",
  allowed: (state) => LOGS.some((log) => may(state, log.permission)),
  render(ctx) {
    const { state, ui } = ctx;
    const logs = LOGS.filter((log) => may(state, log.permission));
    if (!logs.some((log) => log.type === ui.type)) ui.type = logs[0].type;
    ui.day ??= logDay();
    ui.lang ??= localStorage.getItem(LANGUAGE_KEY) ?? "en";
    if (ui.loaded !== wanted(ui) && !ui.loading) queueMicrotask(() => load(ctx));
    const days = [...new Set([...(ui.days ?? []), ui.day])].reverse();
    return [
      h("div", { class: "page-head" }, h("h1", { tabindex: "-1" }, "Logs")),
      h("form", { class: "inline-form log-choice", onsubmit: (event) => { event.preventDefault(); load(ctx); } },
        selectField("Log", { name: "type", value: ui.type, onchange: (event) => choose(ctx, { type: event.target.value }) },
          logs.map((log) => [log.type, log.name])),
        selectField("Day", { name: "day", value: ui.day, onchange: (event) => choose(ctx, { day: event.target.value }) },
          days.map((day) => [day, day])),
        selectField("Language", { name: "lang", value: ui.lang, onchange: (event) => choose(ctx, { lang: event.target.value }) },
          LANGUAGES),
        h("button", { type: "submit", "aria-busy": ui.loading ? "true" : null }, "Show")),
      ui.error && h("p", { class: "feedback error", role: "alert" }, ui.error),
      h("div", { "aria-busy": ui.loading ? "true" : null, lang: ui.lang }, entriesTable(ctx)),
    ];
  },
};
