// The pairing in local storage: the engine's access token and message key, and whether they
// came from a pair claim or a pasted pairing blob. Only the extension's own pages and its
// service worker touch it; content scripts never read it.

const KEY = 'pairing';

export async function loadPairing() {
  const { [KEY]: pairing } = await chrome.storage.local.get(KEY);
  if (!pairing || typeof pairing.ws_token !== 'string' || typeof pairing.hmac_key !== 'string') return null;
  return pairing;
}

export async function storePairing({ ws_token, hmac_key }, by) {
  const old = await loadPairing();
  if (old && old.ws_token === ws_token && old.hmac_key === hmac_key && old.by === by) return;
  await chrome.storage.local.set({ [KEY]: { ws_token, hmac_key, by } });
}
