// Group definitions by category, the group task runs with their steps, the output of running
// steps as it arrives, the inputs typed into waiting steps with the edit locks of the people
// typing, reloads and package installations.
import { Receive, Status } from "../protocol.js";
import { addPiece, liveOutput } from "./liveoutput.js";
import { awaited } from "./outcomes.js";

export function fromInit(state, init) {
  state.categories = (init.CategoryGroups ?? []).map(categoryEntry);
  state.runs = new Map((init.GroupTasks ?? []).map((run) => [run.Id, run]));
  state.steps = new Map((init.GroupTasksSteps ?? []).map((step) => [step.Id, { ...step }]));
  state.stepInputs = new Map();
  state.locks = new Map();
  state.reloading = new Set();
  state.installs = new Map();
  state.globalInstall = null;
  // By step id; a running step comes with its output so far.
  state.liveOutputs = new Map();
  for (const step of state.steps.values()) {
    if (step.Status === Status.Running) state.liveOutputs.set(step.Id, liveOutput(step.Log ?? ""));
  }
  // Waiting steps come with what has been typed so far and who is typing.
  for (const step of state.steps.values()) {
    if (step.Status !== Status.InputRequired) continue;
    for (const { parameterName, value } of parseList(step.Inputs)) {
      setInput(state, step.GroupTasksId, step.Step, parameterName, value);
    }
    if (step.LockedByUserId) setLock(state, step.GroupTasksId, step.LockedByUserId, step.Step, null);
  }
}

function categoryEntry({ category, groups }) {
  return { category, groups: groups ?? [] };
}

// The inputs and files of a step are JSON texts; an emptied one is a single space.
export function parseList(text) {
  if (typeof text !== "string" || !text.trim()) return [];
  try {
    const list = JSON.parse(text);
    return Array.isArray(list) ? list : [];
  } catch {
    return [];
  }
}

function inputKey(groupTaskId, step) {
  return `${groupTaskId}/${step}`;
}

function setInput(state, groupTaskId, step, parameterName, value) {
  const key = inputKey(groupTaskId, step);
  if (!state.stepInputs.has(key)) state.stepInputs.set(key, new Map());
  state.stepInputs.get(key).set(parameterName, value);
}

export function inputValue(state, groupTaskId, step, parameterName) {
  return state.stepInputs.get(inputKey(groupTaskId, step))?.get(parameterName);
}

// One lock per user and group task; rememberId is null for a lock known from the initial state.
function setLock(state, groupTaskId, userId, step, rememberId) {
  if (!state.locks.has(groupTaskId)) state.locks.set(groupTaskId, new Map());
  state.locks.get(groupTaskId).set(userId, { step, rememberId });
}

export function lockHolders(state, groupTaskId) {
  return [...(state.locks.get(groupTaskId)?.keys() ?? [])];
}

// A step update carries only what changed; empty texts, zero numbers and unset times stay as
// they were.
function mergeStep(stored, update) {
  for (const [key, value] of Object.entries(update)) {
    const unset = value === "" || value === 0 || value === null ||
      (typeof value === "string" && value.startsWith("0001-01-01T"));
    if (!unset) stored[key] = value;
  }
}

// A step that starts (again) shows only what this run writes; one that ended shows its log.
function followLiveOutput(state, step) {
  if (step.Status === Status.Running) {
    if (!state.liveOutputs.has(step.Id)) state.liveOutputs.set(step.Id, liveOutput());
  } else if (step.Status) {
    state.liveOutputs.delete(step.Id);
  }
}

export function findGroup(state, category, groupId) {
  return state.categories.find((entry) => entry.category === category)?.groups.find((group) => group.id === groupId);
}

function installKey(category, groupId) {
  return `${category}/${groupId}`;
}

export function installState(state, category, groupId) {
  return state.installs.get(installKey(category, groupId)) ?? null;
}

function groupName(state, category, groupId) {
  return findGroup(state, category, groupId)?.name || groupId;
}

function describeChanges(body) {
  const added = (body.AddedCategoryGroups ?? []).map((entry) => entry.category);
  const removed = body.RemovedCategoryGroups ?? [];
  if (!added.length && !removed.length) return "No categories were added or removed.";
  return [added.length && `Added: ${added.join(", ")}.`, removed.length && `Removed: ${removed.join(", ")}.`]
    .filter(Boolean).join(" ");
}

export const handlers = {
  [Receive.GroupTaskStarted](state, run, events) {
    state.runs.set(run.Id, run);
    if (awaited(state, `start:${run.RememberId}`)) events.notify(`Started ${run.GroupName}.`, "success");
  },
  [Receive.StepCreated](state, step) {
    state.steps.set(step.Id, { ...step });
    followLiveOutput(state, step);
  },
  [Receive.StepUpdated](state, update) {
    const stored = state.steps.get(update.Id);
    if (stored) mergeStep(stored, update);
    else state.steps.set(update.Id, { ...update });
    followLiveOutput(state, update);
  },
  [Receive.GroupTaskStepOutput](state, piece) {
    const live = state.liveOutputs.get(piece.TaskStepId);
    if (!live || !Number.isSafeInteger(piece.Offset) || piece.Offset < 0 || typeof piece.Output !== "string") return;
    addPiece(live, piece.Offset, piece.Output);
  },
  [Receive.GroupTaskUpdated](state, run) {
    if (run.Id) state.runs.set(run.Id, run);
  },
  [Receive.CategoryReloading](state, category) {
    state.reloading.add(category);
  },
  [Receive.CategoryReloaded](state, body, events) {
    if ("RemovedCategory" in body) {
      state.categories = state.categories.filter((entry) => entry.category !== body.RemovedCategory);
      state.reloading.delete(body.RemovedCategory);
      if (awaited(state, `reload:${body.RemovedCategory}`)) {
        events.notify(`${body.RemovedCategory} has no groups left on disk and was removed.`, "info");
      }
      return;
    }
    const entry = categoryEntry({ category: body.Category, groups: body.CategoryGroups });
    const at = state.categories.findIndex((candidate) => candidate.category === body.Category);
    if (at >= 0) state.categories[at] = entry;
    else state.categories.push(entry);
    state.reloading.delete(body.Category);
    if (awaited(state, `reload:${body.Category}`)) events.notify(`Reloaded ${body.Category}.`, "success");
  },
  [Receive.CategoryChanges](state, body, events) {
    const removed = new Set(body.RemovedCategoryGroups ?? []);
    state.categories = state.categories.filter((entry) => !removed.has(entry.category));
    state.categories.push(...(body.AddedCategoryGroups ?? []).map(categoryEntry));
    if (awaited(state, "categoryChanges")) events.notify(describeChanges(body), "info");
  },
  [Receive.StepLocked](state, body) {
    const step = Math.trunc(body.step);
    setLock(state, body.groupTaskId, body.lockedByUserId, step, body.rememberId);
    setInput(state, body.groupTaskId, step, body.parameterName, body.value ?? null);
  },
  [Receive.StepUnlocked](state, body) {
    const locks = state.locks.get(body.GroupTaskId);
    if (!locks) return;
    for (const [userId, lock] of locks) {
      if (lock.rememberId === body.RememberId || lock.rememberId === null) locks.delete(userId);
    }
    if (!locks.size) state.locks.delete(body.GroupTaskId);
  },
  [Receive.GroupPackagesInstalling](state, body) {
    state.installs.set(installKey(body.Category, body.GroupId), "running");
  },
  [Receive.GroupPackagesFailed](state, body, events) {
    state.installs.set(installKey(body.Category, body.GroupId), "failed");
    events.notify(`Installing the packages of ${groupName(state, body.Category, body.GroupId)} failed; the group tasks log has the reason.`, "error");
  },
  [Receive.GroupPackagesInstalled](state, body, events) {
    state.installs.set(installKey(body.Category, body.GroupId), "finished");
    events.notify(`Installed the packages of ${groupName(state, body.Category, body.GroupId)}.`, "success");
  },
  [Receive.GlobalPackagesInstalling](state) {
    state.globalInstall = "running";
  },
  [Receive.GlobalPackagesFailed](state, body, events) {
    state.globalInstall = "failed";
    events.notify("Installing the global packages failed; the group tasks log has the reason.", "error");
  },
  [Receive.GlobalPackagesInstalled](state, body, events) {
    state.globalInstall = "finished";
    events.notify("Installed the global packages.", "success");
  },
};
