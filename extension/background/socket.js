// The one WebSocket to the Talvane engine on the loopback address: a single shared connection
// attempt however many callers want it, and reconnection with a capped back-off after a failed
// attempt or a lost connection.
import { ENGINE_URL } from '../lib/engine_address.js';
import { updateStatus } from './status.js';

const BACKOFF_MS = [500, 1000, 2000, 4000, 8000, 15000];

let socket = null;
let opening = null;
let failures = 0;
let retryTimer = null;
let handlers = { onOpen() {}, onMessage() {}, onClose() {} };

export function setSocketHandlers(h) {
  handlers = h;
}

function scheduleRetry() {
  if (retryTimer !== null) return;
  const delay = BACKOFF_MS[Math.min(failures, BACKOFF_MS.length - 1)];
  failures += 1;
  retryTimer = setTimeout(() => {
    retryTimer = null;
    ensureOpen().catch(() => {});
  }, delay);
}

function connectOnce() {
  return new Promise((resolve, reject) => {
    const ws = new WebSocket(ENGINE_URL);
    let opened = false;
    ws.onopen = () => {
      opened = true;
      socket = ws;
      updateStatus({ connection: 'connected' });
      handlers.onOpen(ws);
      resolve(ws);
    };
    ws.onmessage = (event) => {
      if (socket === ws && typeof event.data === 'string') handlers.onMessage(event.data);
    };
    ws.onclose = () => {
      const current = socket === ws;
      if (current) socket = null;
      handlers.onClose(ws);
      if (!opened) reject(new Error('Talvane is not reachable'));
      // A socket that another one has replaced meanwhile leaves nothing to do.
      if (current || !opened) {
        updateStatus({ connection: 'offline' });
        scheduleRetry();
      }
    };
  });
}

// The open socket, opening one if there is none; every caller shares the attempt under way.
export function ensureOpen() {
  if (socket && socket.readyState === WebSocket.OPEN) return Promise.resolve(socket);
  if (!opening) {
    clearTimeout(retryTimer);
    retryTimer = null;
    updateStatus({ connection: 'connecting' });
    opening = connectOnce().finally(() => {
      opening = null;
    });
  }
  return opening;
}

// An engine answered on this connection: the next failure starts the back-off afresh.
export function markAnswered() {
  failures = 0;
}

// Drops the connection (the pairing changed) and opens a new one at once.
export async function reconnectNow() {
  failures = 0;
  if (opening) await opening.catch(() => {});
  const old = socket;
  socket = null;
  if (old) {
    handlers.onClose(old);
    old.onclose = null;
    old.onmessage = null;
    old.close(1000, 'Reconnecting');
  }
  clearTimeout(retryTimer);
  retryTimer = null;
  return ensureOpen();
}

export function sendText(ws, text) {
  if (ws !== socket || ws.readyState !== WebSocket.OPEN) throw new Error('the connection is gone');
  ws.send(text);
}
