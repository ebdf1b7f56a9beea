// Profile: the user's own name, e-mail address, password, avatar and sessions.
import { h } from "../lib/dom.js";
import { base64, byteLength } from "../lib/text.js";
import { formatTime } from "../lib/time.js";
import { signOutSession, uploadAvatar } from "../net/api.js";
import { Send } from "../protocol.js";
import { expect } from "../state/outcomes.js";
import { avatar, feedbackLine, field } from "../views/forms.js";

const AVATAR_TYPES = ["image/png", "image/jpeg", "image/gif"];
// The server takes request bodies of up to 4 MiB; the form around the picture needs a little.
const LARGEST_AVATAR = 4 * 1024 * 1024 - 4096;

function validPassword(text) {
  return byteLength(text) >= 6 && byteLength(text) <= 64;
}

function accountForm(ctx) {
  const { state } = ctx;
  const { me } = state;
  return h("form", {
    class: "card", "aria-labelledby": "account-heading",
    onsubmit: (event) => {
      event.preventDefault();
      const data = new FormData(event.target);
      const username = String(data.get("username")).trim();
      const email = String(data.get("email")).trim();
      const changes = {};
      // The own current name counts as taken, so only what changed is sent.
      if (username !== me.username) {
        if (byteLength(username) < 2 || byteLength(username) > 20) {
          ctx.feedback("profile", "error", "A user name has 2 to 20 characters.");
          return;
        }
        changes.username = username;
      }
      if (email !== me.email) changes.email = email;
      if (!Object.keys(changes).length) {
        ctx.feedback("profile", "info", "Nothing has changed.");
      } else if (ctx.send(Send.UpdateProfile, { changes }, "profile")) {
        ctx.feedback("profile", null);
      }
    },
  },
  h("h2", { id: "account-heading" }, "Account"),
  feedbackLine(state.feedback.profile),
  field("Username", { name: "username", defaultValue: me.username, required: true, autocomplete: "username" }),
  field("E-mail", { name: "email", type: "email", defaultValue: me.email, autocomplete: "email" }),
  h("button", { type: "submit", class: "primary" }, "Save"));
}

function passwordForm(ctx) {
  const { state } = ctx;
  return h("form", {
    class: "card", "aria-labelledby": "password-heading",
    onsubmit: (event) => {
      event.preventDefault();
      const data = new FormData(event.target);
      const current = String(data.get("current"));
      const next = String(data.get("new"));
      // The server signs everyone out even when a too short current password leaves the
      // password as it was, so such a request is never sent.
      if (!validPassword(current)) {
        ctx.feedback("password", "error", "The current password is wrong.");
      } else if (!validPassword(next)) {
        ctx.feedback("password", "error", "A password has 6 to 64 characters.");
      } else if (next !== String(data.get("repeat"))) {
        ctx.feedback("password", "error", "The two new passwords differ.");
      } else if (ctx.send(Send.UpdateProfile, { changes: { oldPassword: base64(current), newPassword: base64(next) } }, "passwordChange")) {
        ctx.feedback("password", null);
        event.target.reset();
      }
    },
  },
  h("h2", { id: "password-heading" }, "Password"),
  // Names the account whose password this is, for password managers.
  h("input", { type: "text", name: "account", autocomplete: "username", value: state.me.username, readonly: true, hidden: true }),
  h("p", { class: "muted" }, "Changing it signs you out everywhere."),
  feedbackLine(state.feedback.password),
  field("Current password", { name: "current", type: "password", required: true, autocomplete: "current-password" }),
  field("New password", { name: "new", type: "password", required: true, autocomplete: "new-password" }),
  field("Repeat the new password", { name: "repeat", type: "password", required: true, autocomplete: "new-password" }),
  h("button", { type: "submit", class: "primary" }, "Change password"));
}

const AVATAR_REFUSALS = {
  413: "That picture is too large.",
  422: "Only PNG, JPEG and GIF pictures can be used.",
};

async function sendAvatar(ctx, form) {
  const file = new FormData(form).get("file");
  if (!(file instanceof File) || !file.size) {
    ctx.feedback("avatar", "error", "Choose a picture first.");
  } else if (!AVATAR_TYPES.includes(file.type)) {
    ctx.feedback("avatar", "error", AVATAR_REFUSALS[422]);
  } else if (file.size > LARGEST_AVATAR) {
    ctx.feedback("avatar", "error", "That picture is too large: 4 MB at most.");
  } else {
    try {
      const response = await uploadAvatar(ctx.token, file);
      if (response.ok) {
        form.reset();
        ctx.feedback("avatar", "success", "Your avatar was changed.");
      } else {
        ctx.feedback("avatar", "error", AVATAR_REFUSALS[response.status] ?? "The picture was not saved.");
      }
    } catch (error) {
      ctx.feedback("avatar", "error", error.message);
    }
  }
}

function avatarForm(ctx) {
  const { state } = ctx;
  return h("form", {
    class: "card", "aria-labelledby": "avatar-heading",
    onsubmit: (event) => { event.preventDefault(); sendAvatar(ctx, event.target); },
  },
  h("h2", { id: "avatar-heading" }, "Avatar"),
  h("div", { class: "avatar-row" }, avatar(state.users.get(state.me.id), "large")),
  feedbackLine(state.feedback.avatar),
  field("Picture", { name: "file", type: "file", accept: AVATAR_TYPES.join(","), required: true }),
  h("button", { type: "submit", class: "primary" }, "Upload"));
}

async function endSession(ctx, session) {
  try {
    const response = await signOutSession(ctx.token, session.IdForDeletion);
    if (!response.ok) ctx.notify("The session was not signed out.", "error");
  } catch (error) {
    ctx.notify(error.message, "error");
  }
}

function sessionsCard(ctx) {
  const sessions = ctx.state.me.sessions;
  return h("section", { class: "card sessions", "aria-labelledby": "sessions-heading" },
    h("h2", { id: "sessions-heading" }, "Sessions"),
    sessions.length === 0
      ? h("p", { class: "empty" }, "No session is known.")
      : h("ul", { class: "session-list" }, sessions.map((session) => h("li", { key: session.IdForDeletion },
        h("div", {},
          h("strong", {}, session.UserAgent || "Unknown browser"),
          h("p", { class: "meta" },
            session.ConnectionStatus === 1 ? "Connected now" : `Last used: ${formatTime(session.LastUsed)}`,
            ` · expires ${formatTime(session.ExpiresAt)}`)),
        h("button", { type: "button", onclick: () => endSession(ctx, session) }, "Sign out this session")))));
}

export const page = {
  path: "profile",
  title: "Profile",
  allowed: () => true,
  render(ctx) {
    return [
      h("div", { class: "page-head" }, h("h1", { tabindex: "-1" }, "Profile")),
      h("div", { class: "cards" }, accountForm(ctx), passwordForm(ctx), avatarForm(ctx), sessionsCard(ctx)),
    ];
  },
};
