// The console's copy of what the server knows: built from the initial state (command 1) and kept
// current by every change the server pushes. Each area owns one part of it; it fills that part
// from the initial state and updates it on the commands it handles.
import { Receive } from "../protocol.js";
import * as account from "./account.js";
import * as apiKeys from "./apikeys.js";
import * as roles from "./roles.js";
import * as scanners from "./scanners.js";
import * as users from "./users.js";
import * as workflows from "./workflows.js";

const AREAS = [account, users, roles, workflows, scanners, apiKeys];

const HANDLERS = new Map();
for (const area of AREAS) {
  for (const [cmd, handler] of Object.entries(area.handlers)) {
    HANDLERS.set(Number(cmd), [...(HANDLERS.get(Number(cmd)) ?? []), handler]);
  }
}

export class Store {
  state = null;

  // events: { notify(text, kind), navigate(hash) } for what a change means to the person at the
  // screen. A body that does not have the shape a handler expects is reported and skipped.
  apply(message, events) {
    try {
      if (message.Cmd === Receive.Init) {
        this.state = fromInit(message.Body);
        return;
      }
      if (!this.state) return;
      for (const handler of HANDLERS.get(message.Cmd) ?? []) handler(this.state, message.Body, events);
    } catch (error) {
      console.error("Could not apply server message", message, error);
    }
  }
}

function fromInit(init) {
  const state = { awaiting: new Set(), feedback: {} };
  for (const area of AREAS) area.fromInit(state, init ?? {});
  return state;
}
