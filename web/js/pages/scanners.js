// Scanners: the registered devices, taking one into use or releasing it, and the scan results
// that reach this user.
import { h } from "../lib/dom.js";
import { formatTime } from "../lib/time.js";
import { Permission, may } from "../permissions.js";
import { Send } from "../protocol.js";
import { userName } from "../views/forms.js";

function usedBy(state, scanner) {
  if (!scanner.UsedByUserId) return h("span", { class: "muted" }, "Free");
  return scanner.UsedByUserId === state.me.id ? "You" : userName(state, scanner.UsedByUserId);
}

function actions(ctx, scanner) {
  const mine = scanner.UsedByUserId === ctx.state.me.id;
  return h("div", { class: "actions" },
    !mine && h("button", {
      type: "button", "aria-label": `Use ${scanner.Name}`,
      onclick: () => ctx.send(Send.UseScanner, { ScannerId: scanner.Id }),
    }, scanner.UsedByUserId ? "Take over" : "Use"),
    scanner.UsedByUserId && h("button", {
      type: "button", "aria-label": `Release ${scanner.Name}`,
      onclick: () => ctx.send(Send.ReleaseScanner, { ScannerId: scanner.Id }),
    }, "Release"));
}

export const page = {
  path: "scanners",
  title: "Scanners",
  allowed: (state) => may(state, Permission.UseScanners),
  render(ctx) {
    const { state } = ctx;
    const scanners = [...state.scanners.values()].sort((a, b) => a.Name.localeCompare(b.Name));
    return [
      h("div", { class: "page-head" }, h("h1", { tabindex: "-1" }, "Scanners")),
      h("p", { class: "muted" },
        "A scanner registers itself and removes itself when it is taken out of service. The scans of a scanner in use reach its user's consoles."),
      scanners.length === 0
        ? h("p", { class: "empty" }, "No scanner is registered.")
        : h("div", { class: "table-wrap" },
          h("table", {},
            h("caption", {}, `${scanners.length} ${scanners.length === 1 ? "scanner" : "scanners"}`),
            h("thead", {}, h("tr", {},
              ["Name", "Used by", "Last scan", "Registered", "Device", "Actions"].map((title) => h("th", { scope: "col", key: title }, title)))),
            h("tbody", {}, scanners.map((scanner) => h("tr", { key: scanner.Id },
              h("th", { scope: "row" }, scanner.Name),
              h("td", {}, usedBy(state, scanner)),
              h("td", {}, formatTime(scanner.LastUsed)),
              h("td", {}, formatTime(scanner.RegisteredAt)),
              h("td", { class: "muted" }, scanner.UserAgent),
              h("td", {}, actions(ctx, scanner))))))),
      h("section", { "aria-labelledby": "scans-heading" },
        h("h2", { id: "scans-heading" }, "Scan results"),
        state.scanResults.length === 0
          ? h("p", { class: "empty" }, "No scan has reached you since the console connected.")
          : h("ol", { class: "scan-results", "aria-label": "Scan results" },
            state.scanResults.map((result, index) => h("li", { key: state.scanResults.length - index },
              h("span", { class: "mono" }, result.text), " ", h("span", { class: "muted" }, formatTime(result.at.toISOString())))))),
    ];
  },
};
