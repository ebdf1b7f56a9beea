// Text helpers for what the server measures and decodes in bytes.
const encoder = new TextEncoder();

export function byteLength(text) {
  return encoder.encode(text).length;
}

// Passwords travel as standard Base64 of their UTF-8 text.
export function base64(text) {
  let binary = "";
  for (const byte of encoder.encode(text)) binary += String.fromCharCode(byte);
  return btoa(binary);
}

export function randomId() {
  return crypto.randomUUID();
}

// Session tokens are 36 characters of digits, letters and "-".
export function isSessionToken(value) {
  return typeof value === "string" && /^[0-9A-Za-z-]{36}$/.test(value);
}
