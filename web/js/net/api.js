// The HTTP API under /v1. Every request gives up after a while; a request that cannot reach the
// server rejects with an Error whose message says so.
import { base64, isSessionToken } from "../lib/text.js";

const TIMEOUT_MS = 15_000;

async function request(path, { method = "GET", token, json, body, query } = {}) {
  const headers = {};
  if (token) headers["X-Authorization"] = token;
  if (json !== undefined) {
    headers["Content-Type"] = "application/json";
    body = JSON.stringify(json);
  }
  const url = query ? `${path}?${new URLSearchParams(query)}` : path;
  try {
    return await fetch(url, { method, headers, body, signal: AbortSignal.timeout(TIMEOUT_MS) });
  } catch {
    throw new Error("The server cannot be reached.");
  }
}

// { token } when signed in, else { status }.
export async function signIn(username, password) {
  const response = await request("/v1/user/auth/login", {
    method: "POST", json: { Username: username, Password: base64(password) },
  });
  if (!response.ok) return { status: response.status };
  const answer = await response.json().catch(() => null);
  const token = answer?.Session;
  return isSessionToken(token) ? { token } : { status: response.status };
}

export function signOut(token) {
  return request("/v1/user/auth/logout", { method: "DELETE", token });
}

export function signOutSession(token, idForDeletion) {
  return request(`/v1/user/session/${encodeURIComponent(idForDeletion)}`, { method: "DELETE", token });
}

export function uploadAvatar(token, file) {
  const form = new FormData();
  form.append("file", file);
  return request("/v1/user/avatar", { method: "POST", token, body: form });
}

// type "s" (system) or "g" (group tasks); day as the log files name it; lang a language code.
// { logs, days } on success, else { status }.
export async function readLog(token, type, day, lang) {
  const response = await request("/v1/log/", { token, query: { type, date: day, lang } });
  if (!response.ok) return { status: response.status };
  const answer = await response.json();
  return { logs: answer.Logs ?? [], days: answer.Dates ?? [] };
}
