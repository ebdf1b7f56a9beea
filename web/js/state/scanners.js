// Registered scanners, who uses each, and the scan results that reach this user.
import { Receive } from "../protocol.js";

const KEPT_SCAN_RESULTS = 50;

export function fromInit(state, init) {
  state.scanners = new Map((init.Scanners ?? []).map((scanner) => [scanner.Id, { ...scanner }]));
  state.scanResults = [];
}

function withScanner(state, id, change) {
  const scanner = state.scanners.get(id);
  if (scanner) change(scanner);
}

export const handlers = {
  [Receive.ScannerAdded](state, scanner) {
    state.scanners.set(scanner.Id, { ...scanner });
  },
  [Receive.ScannerDeleted](state, body) {
    state.scanners.delete(body.Id);
  },
  [Receive.ScannerUsedBy](state, body) {
    withScanner(state, body.ScannerId, (scanner) => { scanner.UsedByUserId = body.UsedByUserId; });
  },
  [Receive.ScannerLastUsed](state, body) {
    withScanner(state, body.ScannerId, (scanner) => { scanner.LastUsed = body.LastUsed; });
  },
  [Receive.ScanResult](state, result, events) {
    const text = String(result);
    state.scanResults = [{ text, at: new Date() }, ...state.scanResults].slice(0, KEPT_SCAN_RESULTS);
    events.notify(`Scanned: ${text}`, "info");
  },
  [Receive.UserDeleted](state, body) {
    if (body.ScannerId) withScanner(state, body.ScannerId, (scanner) => { scanner.UsedByUserId = ""; });
  },
};
