// One connection's conversation with the engine: the pair claim that opens it, the signed
// envelope with a counter that starts at 1 on every connection and only rises, the ping that
// keeps both the engine's idle rule and the browser's service-worker lifetime satisfied, the
// engine's signature on everything it sends after the claim's reply, and replies matched to the
// counter of their requests. The extension keeps the keys it first paired with: a claim answered
// with other keys waits for the user to pair again from the options page.
import { Action } from '../lib/engine_actions.js';
import { isSignedByEngine } from '../lib/engine_signature.js';
import { importMessageKey, sealMessage } from '../lib/envelope.js';
import { loadPairing, storePairing } from '../lib/pairing_store.js';
import { ensureOpen, markAnswered, reconnectNow, sendText, setSocketHandlers } from './socket.js';
import { isReady, updateStatus } from './status.js';

// Chromium stops an extension's service worker after about 30 s without extension traffic;
// frames it exchanges on its WebSocket count, the protocol's own ping frames do not.
const PING_MS = 20_000;
const CLAIM_RETRY_MS = 10_000;
const REPLY_MS = 20_000;
// A request the engine always answers and that changes nothing and raises no event.
const FENCE = { action: Action.ENTRY_EXISTS, domain: '', username: '' };

let conn = null;
let requestSeq = 0;
let onEngineMessage = () => {};
const readyWaiters = new Set();

function newConnection(ws) {
  return { ws, counter: 0, key: null, token: null, waiters: new Set(), sending: Promise.resolve(),
    exchanging: Promise.resolve(), incoming: Promise.resolve(), claimTimer: null, pingTimer: null,
    settled: false, rejected: false, offered: null };
}

// Resolves with the first message for which `test` holds (it is then not handled elsewhere),
// or null when the connection ends or `ms` pass first.
function waitForMessage(c, test, ms = REPLY_MS) {
  return new Promise((resolve) => {
    const waiter = (message) => {
      if (message !== null && !test(message)) return false;
      c.waiters.delete(waiter);
      clearTimeout(timer);
      resolve(message);
      return true;
    };
    const timer = setTimeout(() => waiter(null), ms);
    c.waiters.add(waiter);
  });
}

// Sends the message in its envelope; resolves with the counter it carries.
function sendSigned(c, message) {
  const sent = c.sending.then(async () => {
    if (c !== conn || !c.key) throw new Error('not paired');
    const counter = ++c.counter;
    const sealed = await sealMessage(message, { key: c.key, token: c.token, counter });
    sendText(c.ws, JSON.stringify(sealed));
    return counter;
  });
  c.sending = sent.catch(() => {});
  return sent;
}

// A request that the engine answers with the same req_id and its counter; the reply, or null.
async function request(c, message, ms = REPLY_MS) {
  const reqId = `r${++requestSeq}`;
  let counter = null;
  const reply = waitForMessage(c, (m) => m.reply_to === counter && String(m.req_id) === reqId, ms);
  try {
    counter = await sendSigned(c, { ...message, req_id: reqId });
  } catch {
    return null;
  }
  return reply;
}

// Sends `message` and returns the engine's reply of kind `action`, or null when it sent none.
// The engine handles one connection's messages strictly in order, so a quiet request sent right
// after it works as a fence: a reply that has not come before the fence's answer never comes.
// Exchanges run one at a time, so every reply belongs to the request that waits for it.
function exchange(message, action) {
  const c = conn;
  if (!c || !c.key) return Promise.resolve(null);
  const result = c.exchanging.then(async () => {
    let found = null;
    let counter = null;
    const take = (m) => {
      if (found || m === null || m.action !== action || m.reply_to !== counter) return false;
      found = m;
      return true;
    };
    c.waiters.add(take);
    try {
      counter = await sendSigned(c, message);
      await request(c, FENCE);
    } catch {
      // the connection ended: whatever arrived before counts
    } finally {
      c.waiters.delete(take);
    }
    return found;
  });
  c.exchanging = result.catch(() => {});
  return result;
}

function sendClaim(c) {
  const reply = waitForMessage(c, (m) => m.action === Action.PAIR_CLAIM);
  try {
    sendText(c.ws, JSON.stringify({ action: Action.PAIR_CLAIM, ext_id: chrome.runtime.id }));
  } catch {
    return Promise.resolve(null);
  }
  return reply;
}

function settleReadyWaiters(c) {
  c.settled = true;
  const ready = isReady();
  for (const resolve of readyWaiters) resolve(ready);
  readyWaiters.clear();
}

function retryClaimLater(c) {
  clearTimeout(c.claimTimer);
  c.claimTimer = setTimeout(() => claimAndPair(c), CLAIM_RETRY_MS);
}

// Pairs the connection: a pair claim first (granted while this extension is approved or a
// pairing window is open, which also refreshes a stored pairing), else the stored pairing from
// an earlier claim or a pasted blob, checked with one signed request.
async function claimAndPair(c) {
  const claim = await sendClaim(c);
  if (c !== conn) return;
  if (claim === null) {
    updateStatus({ pairing: 'none', refusal: 'no_answer' });
    retryClaimLater(c);
    return;
  }
  markAnswered();
  let refusal = null;
  if (claim.ok === true && claim.ws_token && /^[0-9a-f]{64}$/.test(claim.hmac_key ?? '')) {
    if (await offersOtherKeys(c, claim)) return;
    await storePairing(claim, 'claim');
  } else {
    refusal = claim.ok === true ? 'no_key' : String(claim.why ?? '');
  }
  const pairing = await loadPairing();
  if (c !== conn) return;
  if (!pairing) {
    updateStatus({ pairing: 'none', pairedBy: null, refusal });
    settleReadyWaiters(c);
    retryClaimLater(c);
    return;
  }
  if (refusal !== null && c.rejected) {
    // Still the pairing the engine ignored: only a granted claim or a new blob helps.
    updateStatus({ pairing: 'rejected', refusal });
    retryClaimLater(c);
    return;
  }
  updateStatus({ pairing: 'checking', pairedBy: pairing.by, refusal });
  try {
    c.key = await importMessageKey(pairing.hmac_key);
    c.token = pairing.ws_token;
  } catch {
    c.key = null;
  }
  const answer = c.key ? await request(c, FENCE) : null;
  if (c !== conn) return;
  if (answer === null) {
    // Signed messages go unanswered: the engine does not know this token and key (it was set
    // up afresh, or the blob belongs to another device).
    c.key = null;
    c.rejected = true;
    updateStatus({ pairing: 'rejected' });
    settleReadyWaiters(c);
    retryClaimLater(c);
    return;
  }
  updateStatus({ pairing: 'paired' });
  c.pingTimer = setInterval(() => sendSigned(c, { action: Action.PING }).catch(() => {}), PING_MS);
  settleReadyWaiters(c);
}

// A granted claim with other keys than the kept ones: whoever answers on the port may not be the
// Talvane this extension paired with, so nothing is signed or believed until the user takes the
// new keys (takeOfferedKeys) or pairs with a blob.
async function offersOtherKeys(c, { ws_token, hmac_key }) {
  const kept = await loadPairing();
  if (!kept || (kept.ws_token === ws_token && kept.hmac_key === hmac_key)) return false;
  if (c === conn) {
    c.offered = { ws_token, hmac_key };
    updateStatus({ pairing: 'keys_changed', refusal: null });
    settleReadyWaiters(c);
  }
  return true;
}

// Ends a connection's timers and waits; its replies will not come.
function finish(c) {
  clearTimeout(c.claimTimer);
  clearInterval(c.pingTimer);
  c.key = null;
  for (const waiter of [...c.waiters]) waiter(null);
}

function onOpen(ws) {
  if (conn) finish(conn);
  conn = newConnection(ws);
  claimAndPair(conn);
}

async function receive(c, text) {
  let message;
  try {
    message = JSON.parse(text);
  } catch {
    return;
  }
  if (message === null || typeof message !== 'object' || Array.isArray(message)) return;
  // Only the pair claim's reply may come unsigned: the engine signs what it sends to a
  // connection once that has sent it a signed message.
  if (message.action !== Action.PAIR_CLAIM && !(c.key && (await isSignedByEngine(c.key, text, message)))) return;
  if (c !== conn) return;
  for (const waiter of [...c.waiters]) {
    if (waiter(message)) return;
  }
  onEngineMessage(message);
}

function onMessage(text) {
  const c = conn;
  if (!c) return;
  // One at a time, in the order they came: a reply must meet its request before the fence's does.
  c.incoming = c.incoming.then(() => receive(c, text)).catch(() => {});
}

function onClose(ws) {
  const c = conn;
  if (!c || c.ws !== ws) return;
  conn = null;
  finish(c);
  updateStatus({ pairing: 'none' });
}

export function startSession(handleEngineMessage) {
  onEngineMessage = handleEngineMessage;
  setSocketHandlers({ onOpen, onMessage, onClose });
}

// Whether signed requests can be made, connecting first if needed; on a new connection, waits
// up to `ms` for its pairing to settle.
export async function ready(ms = REPLY_MS) {
  if (isReady()) return true;
  try {
    await ensureOpen();
  } catch {
    return false;
  }
  if (isReady()) return true;
  if (conn?.settled) return false;
  return new Promise((resolve) => {
    const timer = setTimeout(() => {
      readyWaiters.delete(done);
      resolve(isReady());
    }, ms);
    const done = (value) => {
      clearTimeout(timer);
      resolve(value);
    };
    readyWaiters.add(done);
  });
}

// The accounts stored for a site: [{username, display, record_id}].
export async function peek(domain) {
  const reply = conn?.key ? await request(conn, { action: Action.PEEK, domain }) : null;
  return Array.isArray(reply?.items) ? reply.items : [];
}

// Opens a fill window for the chosen account; the engine's "authorized" reply or null.
export function authorizeFill(domain, username, recordId) {
  return exchange({ action: Action.AUTHORIZE_FILL, domain, username, record_id: recordId }, Action.AUTHORIZED);
}

// The login inside an open fill window ({domain, username, password}) or null.
export function getCreds(domain) {
  return exchange({ action: Action.GETCREDS, domain }, Action.CREDS);
}

// Reports a typed login; the engine's "capture_review" when it wants the user to confirm.
export function reportCapture(capture) {
  return exchange({ action: Action.SAVE, ...capture }, Action.CAPTURE_REVIEW);
}

// The options page's "pair again": the keys the engine offered on this connection replace the
// kept ones, and a new connection pairs with them. False when none were offered.
export async function takeOfferedKeys() {
  const offered = conn?.offered;
  if (!offered) return false;
  await storePairing(offered, 'claim');
  await reconnectNow();
  return true;
}

export async function sendConfirmedCapture(capture) {
  if (!conn?.key) return false;
  try {
    await sendSigned(conn, { action: Action.SAVE_CONFIRMED, ...capture });
    return true;
  } catch {
    return false;
  }
}
