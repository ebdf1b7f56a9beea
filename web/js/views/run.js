// One group task run with all the steps of its group, run or not yet.
import { h } from "../lib/dom.js";
import { formatTime, isSet } from "../lib/time.js";
import { findGroup, parseList } from "../state/workflows.js";
import { statusBadge, userName } from "./forms.js";
import { stepView } from "./step.js";

// The newest record of each step number (a step run again keeps its record).
function stepRecords(state, runId) {
  const records = new Map();
  for (const step of state.steps.values()) {
    if (step.GroupTasksId !== runId) continue;
    const known = records.get(step.Step);
    if (!known || known.StartedAt < step.StartedAt) records.set(step.Step, step);
  }
  return records;
}

export function runView(ctx, run) {
  const { state } = ctx;
  const group = findGroup(state, run.Category, run.GroupId);
  const tasks = group?.tasks ?? [];
  const records = stepRecords(state, run.Id);
  const count = Math.max(group ? tasks.length : run.NumberOfSteps, ...records.keys(), 0);
  const numbers = Array.from({ length: count }, (_, index) => index + 1);
  const name = run.GroupName || run.GroupId;
  const meta = [`${run.Category}`, `started ${formatTime(run.StartedAt)} by ${userName(state, run.CreatorUserId)}`];
  if (isSet(run.EndedAt)) meta.push(`ended ${formatTime(run.EndedAt)}`);
  const globals = parseList(run.GlobalInputs);
  return h("article", { key: run.Id, class: `card run status-${run.Status}`, "aria-label": `${name} run`, "data-run-id": run.Id },
    h("header", { class: "run-head" },
      h("h3", {}, name),
      statusBadge(run.Status)),
    h("p", { class: "meta" }, meta.join(" · ")),
    run.Description && h("p", { class: "description" }, run.Description),
    globals.length > 0 && h("dl", { class: "given-inputs" }, globals.map(({ parameterName, value }, index) => [
      h("dt", { key: `name:${index}` }, group?.globalInputs?.find((input) => input.parameterName === parameterName)?.displayName || parameterName),
      h("dd", { key: `value:${index}` }, String(value ?? "")),
    ])),
    h("ol", { class: "steps" }, numbers.map((number) => stepView(ctx, run, tasks[number - 1], number, records.get(number)))));
}
