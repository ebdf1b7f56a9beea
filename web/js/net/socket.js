// The one WebSocket of a signed-in console. When it drops, it is opened again after a pause that
// doubles with every failed attempt; the server's closes for an unknown or ended session end it
// for good.
import { CloseCode } from "../protocol.js";

const FIRST_PAUSE_MS = 500;
const LONGEST_PAUSE_MS = 10_000;
const OPEN_TIMEOUT_MS = 10_000;

export class Connection {
  // handlers: onMessage(message), onOffline(), onEnded(closeCode)
  constructor(token, handlers) {
    this.token = token;
    this.handlers = handlers;
    this.failures = 0;
    this.stopped = false;
    this.socket = null;
    this.retryTimer = 0;
    this.open();
  }

  open() {
    clearTimeout(this.retryTimer);
    const scheme = location.protocol === "https:" ? "wss:" : "ws:";
    const socket = new WebSocket(`${scheme}//${location.host}/ws?auth=${encodeURIComponent(this.token)}`);
    this.socket = socket;
    const openTimer = setTimeout(() => socket.close(), OPEN_TIMEOUT_MS);
    socket.onopen = () => {
      clearTimeout(openTimer);
      this.failures = 0;
    };
    socket.onmessage = (event) => {
      const message = parseEnvelope(event.data);
      if (message) this.handlers.onMessage(message);
      else console.error("Ignored a message that is not a command", event.data);
    };
    socket.onclose = (event) => {
      clearTimeout(openTimer);
      if (this.socket !== socket || this.stopped) return;
      if (event.code === CloseCode.Unauthorized || event.code === CloseCode.SessionClosed) {
        this.stopped = true;
        this.handlers.onEnded(event.code);
        return;
      }
      this.retryLater();
    };
  }

  retryLater() {
    const pause = Math.min(LONGEST_PAUSE_MS, FIRST_PAUSE_MS * 2 ** this.failures);
    this.failures += 1;
    const jittered = pause * (0.8 + Math.random() * 0.4);
    this.retryTimer = setTimeout(() => this.open(), jittered);
    this.handlers.onOffline();
  }

  retryNow() {
    if (!this.stopped && this.socket?.readyState === WebSocket.CLOSED) this.open();
  }

  // False when the message could not be sent because the connection is down.
  send(cmd, body) {
    if (this.socket?.readyState !== WebSocket.OPEN) return false;
    this.socket.send(JSON.stringify({ Cmd: cmd, Body: body }));
    return true;
  }

  stop() {
    this.stopped = true;
    clearTimeout(this.retryTimer);
    this.socket?.close(1000);
  }
}

function parseEnvelope(text) {
  try {
    const message = JSON.parse(text);
    return message && typeof message === "object" && Number.isInteger(message.Cmd) ? message : null;
  } catch {
    return null;
  }
}
