// The console application: signing in and out, the session's connection, the pages and the
// notices. Everything on screen is drawn from the store and redrawn after every change.
import { h, patch } from "./lib/dom.js";
import { isSessionToken } from "./lib/text.js";
import * as api from "./net/api.js";
import { Connection } from "./net/socket.js";
import { PAGES } from "./pages/index.js";
import { CloseCode, Receive } from "./protocol.js";
import { setFeedback } from "./state/outcomes.js";
import { Store } from "./state/store.js";
import { connectingView, consoleView, signInView } from "./views/shell.js";

const TOKEN_KEY = "stepdeck.session";
const NOTICE_MS = 6000;

const SIGN_IN_REFUSALS = {
  400: "The user name or the password is wrong.",
  401: "This account is deactivated.",
};

// "#/roles/ID" is the page "roles" with the argument ID; an address typed wrongly is no page.
function parseRoute(hash) {
  try {
    const [path = "", ...args] = hash.replace(/^#\/?/, "").split("/").map(decodeURIComponent);
    return { path, args };
  } catch {
    return { path: "", args: [] };
  }
}

export class ConsoleApp {
  constructor(root) {
    this.root = root;
    // The server refuses a malformed token before the upgrade, which would look like an outage.
    const stored = localStorage.getItem(TOKEN_KEY);
    this.token = isSessionToken(stored) ? stored : null;
    this.signInMessage = "";
    this.signingIn = false;
    this.notices = [];
    this.nextNoticeId = 1;
    this.renderQueued = false;
    this.shownPage = null;
    this.events = {
      notify: (text, kind) => this.notify(text, kind),
      navigate: (hash) => { location.hash = hash; },
    };
    window.addEventListener("hashchange", () => this.render());
    window.addEventListener("online", () => this.connection?.retryNow());
  }

  start() {
    if (this.token) this.openSession();
    else this.render();
  }

  async signIn(username, password) {
    this.signingIn = true;
    this.signInMessage = "";
    this.render();
    try {
      const answer = await api.signIn(username, password);
      if (answer.token) {
        this.token = answer.token;
        localStorage.setItem(TOKEN_KEY, this.token);
        this.openSession();
      } else {
        this.signInMessage = SIGN_IN_REFUSALS[answer.status] ?? "The server could not sign you in.";
      }
    } catch (error) {
      this.signInMessage = error.message;
    } finally {
      this.signingIn = false;
      this.render();
    }
  }

  openSession() {
    this.store = new Store();
    this.pageState = new Map();
    this.link = { state: "connecting" };
    this.connection = new Connection(this.token, {
      onMessage: (message) => this.receive(message),
      onOffline: () => { this.link = { state: "offline" }; this.render(); },
      onEnded: (code) => this.sessionEnded(code),
    });
    this.render();
  }

  receive(message) {
    this.store.apply(message, this.events);
    if (message.Cmd === Receive.Init) this.link = { state: "online" };
    this.render();
  }

  sessionEnded(code) {
    let message = "You were signed out.";
    if (this.store.state?.awaiting.has("passwordChange")) message = "Your password was changed. Sign in with the new one.";
    else if (code === CloseCode.Unauthorized) message = "Your session has ended. Please sign in again.";
    this.forgetSession(message);
  }

  async signOut() {
    const token = this.token;
    this.forgetSession("");
    try {
      await api.signOut(token);
    } catch {
      // Unreachable server: the session ends with its expiry.
    }
  }

  forgetSession(message) {
    this.connection?.stop();
    this.connection = null;
    this.store = null;
    this.token = null;
    localStorage.removeItem(TOKEN_KEY);
    this.signInMessage = message;
    this.render();
  }

  // False, with a notice, when the console is offline.
  send(cmd, body, awaiting) {
    if (!this.connection?.send(cmd, body)) {
      this.notify("The console is offline: nothing was sent.", "error");
      return false;
    }
    if (awaiting) this.store.state.awaiting.add(awaiting);
    return true;
  }

  notify(text, kind = "info") {
    if (this.notices.some((notice) => notice.text === text)) return;
    const id = this.nextNoticeId++;
    this.notices.push({ id, text, kind });
    setTimeout(() => this.dismiss(id), NOTICE_MS);
    this.render();
  }

  dismiss(id) {
    this.notices = this.notices.filter((notice) => notice.id !== id);
    this.render();
  }

  context(page, route, state) {
    if (!this.pageState.has(page.path)) this.pageState.set(page.path, {});
    return {
      state,
      route,
      token: this.token,
      ui: this.pageState.get(page.path),
      send: (cmd, body, awaiting) => this.send(cmd, body, awaiting),
      notify: (text, kind) => this.notify(text, kind),
      navigate: this.events.navigate,
      refresh: () => this.render(),
      // kind null clears the form's outcome line.
      feedback: (form, kind, text) => {
        if (kind) setFeedback(state, form, kind, text);
        else delete state.feedback[form];
        this.render();
      },
    };
  }

  render() {
    if (this.renderQueued) return;
    this.renderQueued = true;
    queueMicrotask(() => {
      this.renderQueued = false;
      this.draw();
    });
  }

  // A page that cannot be drawn from what the server sent leaves the rest of the console usable.
  pageContent(page, route, state) {
    try {
      return page.render(this.context(page, route, state));
    } catch (error) {
      console.error("Could not draw the page", page.path, error);
      return h("p", { class: "feedback error", role: "alert" }, "This page cannot be shown. Try another page or reload.");
    }
  }

  draw() {
    if (!this.token) {
      this.shownPage = null;
      patch(this.root, signInView(this));
      return;
    }
    const state = this.store.state;
    if (!state) {
      patch(this.root, connectingView(this));
      return;
    }
    const pages = PAGES.filter((page) => page.allowed(state));
    const route = parseRoute(location.hash);
    const page = pages.find((candidate) => candidate.path === route.path) ?? pages[0];
    if (page.path !== route.path) history.replaceState(null, "", `#/${page.path}`);
    const changedPage = this.shownPage !== page;
    if (changedPage) this.shownPage?.leave?.(state);
    patch(this.root, consoleView(this, pages, page, this.pageContent(page, route, state)));
    if (changedPage) {
      this.shownPage = page;
      document.title = `${page.title} · Stepdeck`;
      this.root.querySelector("main h1")?.focus();
    }
  }
}
