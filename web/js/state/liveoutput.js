// The output of a running step as it arrives in pieces. The server counts positions in UTF-8
// bytes; a piece may start beyond what is shown (output that came too fast was left out) or,
// right after the initial state, partly repeat the output so far that it carried.
const encoder = new TextEncoder();
const decoder = new TextDecoder();

export const SKIPPED = "… (output skipped) …";

// Beyond this many characters the oldest part is no longer shown: the whole log arrives when
// the step ends.
const MAX_SHOWN = 1 << 20;

export function liveOutput(text = "") {
  return { text, bytes: encoder.encode(text).length, trimmed: false };
}

export function addPiece(live, offset, output) {
  const bytes = encoder.encode(output);
  const end = offset + bytes.length;
  if (end <= live.bytes) return;
  if (offset > live.bytes) live.text += `${live.text && !live.text.endsWith("\n") ? "\n" : ""}${SKIPPED}\n`;
  live.text += offset < live.bytes ? decoder.decode(bytes.subarray(live.bytes - offset)) : output;
  live.bytes = end;
  if (live.text.length > MAX_SHOWN) {
    live.text = live.text.slice(-MAX_SHOWN);
    live.trimmed = true;
  }
}

export function shownText(live) {
  if (!live) return "";
  return live.trimmed ? `${SKIPPED}\n${live.text}` : live.text;
}
