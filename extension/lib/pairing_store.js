// The pairing: the engine's access token and message key, and whether they came from a pair
// claim or a pasted pairing blob. It lives in the IndexedDB of the extension's own origin, which
// only the extension's pages and its service worker can open. Content scripts can read and write
// chrome.storage.local (the oldest Chromium this extension runs on offers no way to stop them),
// so a secret kept there would be one compromised page away; they run in the page's origin,
// whose databases are the page's own.

const DATABASE = 'talvane';
const STORE = 'pairing';
const RECORD = 'current';

function openDatabase() {
  return new Promise((resolve, reject) => {
    const request = indexedDB.open(DATABASE, 1);
    request.onupgradeneeded = () => request.result.createObjectStore(STORE);
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}

// Runs `step` on the store in one transaction; what its request gives once the transaction is
// done, so a write has landed when the promise resolves.
async function inStore(mode, step) {
  const db = await openDatabase();
  try {
    return await new Promise((resolve, reject) => {
      const transaction = db.transaction(STORE, mode);
      const request = step(transaction.objectStore(STORE));
      transaction.oncomplete = () => resolve(request.result);
      transaction.onerror = () => reject(transaction.error);
      transaction.onabort = () => reject(transaction.error);
    });
  } finally {
    db.close();
  }
}

export async function loadPairing() {
  const pairing = await inStore('readonly', (store) => store.get(RECORD));
  if (!pairing || typeof pairing.ws_token !== 'string' || typeof pairing.hmac_key !== 'string') return null;
  return pairing;
}

export async function storePairing({ ws_token, hmac_key }, by) {
  const old = await loadPairing();
  if (old && old.ws_token === ws_token && old.hmac_key === hmac_key && old.by === by) return;
  await inStore('readwrite', (store) => store.put({ ws_token, hmac_key, by }, RECORD));
}
