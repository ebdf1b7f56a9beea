// One step of a group task run: its status, inputs, output (live while it runs) and published
// files, and what the user may do with it (give its inputs, cancel it, try it again, resume,
// repeat or undo it).
import { h } from "../lib/dom.js";
import { randomId } from "../lib/text.js";
import { formatTime, isSet } from "../lib/time.js";
import { CategoryPermission, mayInCategory } from "../permissions.js";
import { Send, Status, StepAction } from "../protocol.js";
import { shownText } from "../state/liveoutput.js";
import { inputValue, lockHolders, parseList } from "../state/workflows.js";
import { field, inputType, statusBadge, userName } from "./forms.js";

export function stepView(ctx, run, task, number, record) {
  const status = record?.Status;
  return h("li", { key: `step:${number}`, class: `step ${record ? `status-${status}` : "pending"}`, "data-step": number },
    h("div", { class: "step-head" },
      h("h4", {}, `${number}. ${task?.name || `Step ${number}`}`),
      record ? statusBadge(status) : h("span", { class: "badge pending" }, "Not started")),
    record && timesLine(ctx, record),
    record && status !== Status.InputRequired && givenInputs(task, record),
    status === Status.InputRequired && task && inputsForm(ctx, run, task, number, record),
    status === Status.Running && cancelButton(ctx, run, number, record),
    (status === Status.Failed || status === Status.Canceled) && tryAgainButton(ctx, run, number, record),
    (status === Status.Paused || status === Status.UndoEnded) && decisionButtons(ctx, run, task, number, record),
    record && output(ctx, record, number),
    record && filesList(run, record, number));
}

function timesLine(ctx, record) {
  const parts = [`Started ${formatTime(record.StartedAt)} by ${userName(ctx.state, record.CreatorUserId)}`];
  if (isSet(record.EndedAt)) parts.push(`ended ${formatTime(record.EndedAt)}`);
  return h("p", { class: "meta" }, parts.join(" · "));
}

function displayNameOf(task, parameterName) {
  return task?.parameters?.find((parameter) => parameter.parameterName === parameterName)?.displayName || parameterName;
}

function givenInputs(task, record) {
  const inputs = parseList(record.Inputs);
  if (!inputs.length) return null;
  return h("dl", { class: "given-inputs" }, inputs.map(({ parameterName, value }, index) => [
    h("dt", { key: `name:${index}` }, displayNameOf(task, parameterName)),
    h("dd", { key: `value:${index}` }, asText(value)),
  ]));
}

function asText(value) {
  if (value === null || value === undefined) return "";
  return typeof value === "string" ? value : JSON.stringify(value);
}

// The fields of the step that the server records as typed (command 5) with the typist's lock.
function reference(run, number, record) {
  return { groupTaskId: run.Id, category: run.Category, groupId: run.GroupId, step: number, taskStepId: record.Id };
}

// A command about a step is offered once until the step changes: every answer starts it again
// or changes its status.
function progress(record) {
  return `${record.Status}|${record.StartedAt}|${record.EndedAt}`;
}

function sendOnce(ctx, record, cmd, body) {
  if (ctx.send(cmd, body)) ctx.ui.sentFor.set(record.Id, progress(record));
  ctx.refresh();
}

function alreadySent(ctx, record) {
  return ctx.ui.sentFor.get(record.Id) === progress(record);
}

function inputsForm(ctx, run, task, number, record) {
  const { state } = ctx;
  const others = lockHolders(state, run.Id).filter((userId) => userId !== state.me.id);
  const lockedByOthers = others.length > 0;
  const mayContinue = mayInCategory(state, CategoryPermission.NewTask, run.Category);
  const parameters = task.parameters ?? [];
  const lock = (parameterName, value) => ctx.send(Send.LockStep, {
    lockedByUserId: state.me.id, groupTaskId: run.Id, step: number, rememberId: randomId(), parameterName, value,
  });
  return h("form", {
    class: "step-inputs",
    onsubmit: (event) => {
      event.preventDefault();
      if (lockedByOthers || alreadySent(ctx, record)) return;
      const data = new FormData(event.target);
      sendOnce(ctx, record, Send.ContinueStep, {
        ...reference(run, number, record),
        taskInputs: parameters.map(({ parameterName }) => ({ parameterName, value: String(data.get(parameterName) ?? "") })),
      });
    },
  },
  lockedByOthers && h("p", { class: "lock", role: "status" },
    `${others.map((userId) => userName(state, userId)).join(", ")} ${others.length === 1 ? "is" : "are"} editing this step.`),
  parameters.map((parameter) => field(parameter.displayName || parameter.parameterName, {
    name: parameter.parameterName,
    type: inputType(parameter.type),
    required: true,
    readonly: lockedByOthers || !mayContinue,
    value: asText(inputValue(state, run.Id, number, parameter.parameterName)),
    oninput: (event) => lock(parameter.parameterName, event.target.value),
  })),
  mayContinue && h("button", { type: "submit", class: "primary", disabled: lockedByOthers || alreadySent(ctx, record) }, "Continue"));
}

function tryAgainButton(ctx, run, number, record) {
  if (!mayInCategory(ctx.state, CategoryPermission.NewTask, run.Category)) return null;
  return h("div", { class: "actions" },
    h("button", {
      type: "button", class: "primary", disabled: alreadySent(ctx, record),
      onclick: () => sendOnce(ctx, record, Send.TryStepAgain, reference(run, number, record)),
    }, "Try again"));
}

function stepAction(ctx, run, number, record, action) {
  sendOnce(ctx, record, Send.StepAction, { ...reference(run, number, record), action });
}

function cancelButton(ctx, run, number, record) {
  if (!mayInCategory(ctx.state, CategoryPermission.Reload, run.Category)) return null;
  return h("div", { class: "actions" },
    h("button", {
      type: "button", class: "danger", disabled: alreadySent(ctx, record),
      onclick: () => stepAction(ctx, run, number, record, StepAction.Cancel),
    }, "Cancel"));
}

function decisionButtons(ctx, run, task, number, record) {
  if (!mayInCategory(ctx.state, CategoryPermission.Reload, run.Category)) return null;
  const act = (action) => stepAction(ctx, run, number, record, action);
  const disabled = alreadySent(ctx, record);
  return h("div", { class: "actions" },
    h("button", { type: "button", class: "primary", disabled, onclick: () => act(StepAction.Resume) }, "Resume"),
    task?.repeatPossible && h("button", { type: "button", disabled, onclick: () => act(StepAction.Repeat) }, "Repeat"),
    task?.undoPossible && h("button", { type: "button", disabled, onclick: () => act(StepAction.Undo) }, "Undo"));
}

// A running step shows what it has written so far; once it ends, its log replaces that.
function output(ctx, record, number) {
  const text = record.Status === Status.Running ? shownText(ctx.state.liveOutputs.get(record.Id)) : record.Log;
  if (!text?.trim()) return null;
  return h("pre", { class: "log", tabindex: "0", "aria-label": `Output of step ${number}`, stayAtEnd: true }, text);
}

function filesList(run, record, number) {
  const files = parseList(record.Files);
  if (!files.length) return null;
  return h("ul", { class: "files", "aria-label": `Files of step ${number}` },
    files.map((file) => h("li", { key: file.SystemFileName },
      h("a", {
        href: `/grouptasks/${encodeURIComponent(run.Id)}/${encodeURIComponent(file.SystemFileName)}`,
        download: file.OriginalFileName,
      }, h("span", { "aria-hidden": "true" }, "↓ "), file.OriginalFileName))));
}
