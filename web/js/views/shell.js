// The frame around the pages: the sign-in page, the page shown while connecting, and the signed-in
// console with its navigation, connection state, presence list and notices.
import { h } from "../lib/dom.js";
import { avatar, field } from "./forms.js";

export function signInView(app) {
  return h("main", { class: "signin", id: "main" },
    h("form", {
      class: "card signin-card", "aria-labelledby": "signin-title",
      onsubmit: (event) => {
        event.preventDefault();
        const data = new FormData(event.target);
        app.signIn(String(data.get("username")), String(data.get("password")));
      },
    },
    h("h1", { id: "signin-title" }, "Stepdeck"),
    h("p", { class: "muted" }, "Sign in to the console."),
    app.signInMessage && h("p", { class: "feedback error", role: "alert" }, app.signInMessage),
    field("Username", { name: "username", autocomplete: "username", required: true, maxlength: 20, autofocus: true }),
    field("Password", { name: "password", type: "password", autocomplete: "current-password", required: true }),
    h("button", { type: "submit", class: "primary", "aria-busy": app.signingIn ? "true" : null, disabled: app.signingIn }, "Sign in")));
}

export function connectingView(app) {
  return h("div", { class: "console" },
    h("header", { class: "topbar" },
      h("span", { class: "brand" }, "Stepdeck"),
      h("div", { class: "account" }, signOutButton(app))),
    linkBanner(app),
    h("main", { id: "main", class: "connecting" },
      h("p", { role: "status" }, app.link.state === "offline"
        ? "The server cannot be reached. The console keeps trying."
        : "Connecting to the server…")));
}

export function consoleView(app, pages, current, content) {
  const state = app.store.state;
  return h("div", { class: `console link-${app.link.state}` },
    h("a", {
      class: "skip-link", href: "#main",
      onclick: (event) => { event.preventDefault(); document.getElementById("main")?.focus(); },
    }, "Skip to content"),
    h("header", { class: "topbar" },
      h("span", { class: "brand" }, "Stepdeck"),
      h("nav", { "aria-label": "Main" },
        h("ul", {}, pages.map((page) => h("li", { key: page.path },
          h("a", { href: `#/${page.path}`, "aria-current": page === current ? "page" : null }, page.title))))),
      h("div", { class: "account" },
        avatar(state.users.get(state.me.id)),
        h("span", { class: "who" }, state.me.username),
        linkState(app),
        signOutButton(app))),
    linkBanner(app),
    h("div", { class: "body" },
      h("main", { id: "main", tabindex: "-1", class: `page-${current.path}` }, content),
      presence(state)),
    notices(app));
}

function signOutButton(app) {
  return h("button", { type: "button", onclick: () => app.signOut() }, "Sign out");
}

function linkState(app) {
  const online = app.link.state === "online";
  return h("span", { class: `link-state ${app.link.state}` }, online ? "Online" : "Offline");
}

// Always in the page, so that screen readers announce when the connection drops and returns.
function linkBanner(app) {
  const offline = app.link.state === "offline";
  return h("div", { class: `banner${offline ? " visible" : ""}`, role: "status" },
    offline && [
      h("span", {}, "Offline: the connection to the server was lost. The console reconnects by itself."),
      h("button", { type: "button", onclick: () => app.connection?.retryNow() }, "Reconnect now"),
    ]);
}

function presence(state) {
  const online = [...state.users.values()]
    .filter((user) => user.ConnectionStatus === 1)
    .sort((a, b) => a.Username.localeCompare(b.Username));
  const count = state.connectionCount;
  return h("aside", { class: "presence", "aria-label": "Presence" },
    h("h2", {}, "Online"),
    count !== null && h("p", { class: "muted connection-count" }, `${count} ${count === 1 ? "connection" : "connections"}`),
    h("ul", { class: "online-list", "aria-label": "Online" },
      online.map((user) => h("li", { key: user.Id }, avatar(user), user.Username))));
}

function notices(app) {
  return h("div", { class: "notices", role: "status", "aria-live": "polite" },
    app.notices.map((notice) => h("div", { key: notice.id, class: `notice ${notice.kind}` },
      h("span", {}, notice.text),
      h("button", { type: "button", class: "dismiss", "aria-label": "Dismiss", onclick: () => app.dismiss(notice.id) }, "×"))));
}
