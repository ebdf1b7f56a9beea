// The signed-in user's API keys. A key's token is shown once, in the dashboard that created it;
// the console keeps no other token.
import { Receive } from "../protocol.js";
import { awaited } from "./outcomes.js";

function withoutToken({ Token, ...key }) {
  return key;
}

export function fromInit(state, init) {
  state.apiKeys = (init.User?.ApiKeys ?? []).map(withoutToken);
  state.newApiKey = null;
}

export const handlers = {
  [Receive.ApiKeyCreated](state, key) {
    state.apiKeys.push(withoutToken(key));
    if (awaited(state, `apiKey:${key.Name}`)) state.newApiKey = { id: key.Id, name: key.Name, token: key.Token };
  },
  [Receive.ApiKeyDeleted](state, id) {
    state.apiKeys = state.apiKeys.filter((key) => key.Id !== id);
    if (state.newApiKey?.id === id) state.newApiKey = null;
  },
  [Receive.ApiKeyUsed](state, body) {
    const key = state.apiKeys.find((candidate) => candidate.Id === body.Id);
    if (!key) return;
    key.UsageCount = body.UsageCount;
    key.LastUsed = body.LastUsed;
  },
};
