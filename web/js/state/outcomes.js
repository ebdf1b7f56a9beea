// What the console waits to hear back about, and the outcome of a form to show beside it.

// A reply the console waits for, named so that the change it brings can be told apart from the
// same change made by someone else.
export function expect(state, key) {
  state.awaiting.add(key);
}

export function awaited(state, key) {
  return state.awaiting.delete(key);
}

// The outcome of a form, shown beside it until the next attempt.
export function setFeedback(state, form, kind, text) {
  state.feedback[form] = { kind, text };
}
