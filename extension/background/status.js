// The connection's state as the options page and the popup show it, kept in session storage
// (which pages of the extension can read and web pages' content scripts cannot) so that a page
// opened at any time sees it and follows its changes.
//
//   connection  "connecting" | "connected" | "offline"
//   pairing     "none" | "checking" | "paired" | "rejected" | "keys_changed"
//   pairedBy    "claim" | "blob" | null: where the pairing in use came from
//   refusal     the engine's reason for refusing the last pair claim, or null

let state = { connection: 'connecting', pairing: 'none', pairedBy: null, refusal: null };
let writing = Promise.resolve();

export function currentStatus() {
  return { ...state };
}

export function updateStatus(changes) {
  const next = { ...state, ...changes };
  if (Object.keys(next).every((k) => next[k] === state[k])) return;
  state = next;
  const snapshot = { ...state };
  writing = writing.then(() => chrome.storage.session.set({ status: snapshot })).catch(() => {});
}

// True when signed requests can be made.
export function isReady() {
  return state.connection === 'connected' && state.pairing === 'paired';
}
