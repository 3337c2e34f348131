// The signed envelope every message to the engine carries except the pair claim: the access
// token, the sender's clock in whole seconds, a counter that rises on the connection, and an
// HMAC-SHA-256 of the canonical text of everything else, as 64 lower-case hex digits.
import { canonicalText } from './canonical.js';
import { bytesToHex, hexToBytes } from './digest.js';

const HEX_KEY = /^[0-9a-f]{64}$/;

// The message key as a Web Crypto key that signs and checks signatures and nothing else; its
// bytes cannot be read back out of it.
export async function importMessageKey(hexKey) {
  if (!HEX_KEY.test(hexKey)) throw new TypeError('the message key must be 64 lower-case hex digits');
  const raw = hexToBytes(hexKey);
  try {
    return await crypto.subtle.importKey('raw', raw, { name: 'HMAC', hash: 'SHA-256' }, false, ['sign', 'verify']);
  } finally {
    raw.fill(0);
  }
}

export async function signText(key, text) {
  return bytesToHex(await crypto.subtle.sign('HMAC', key, new TextEncoder().encode(text)));
}

// The message with its envelope, ready for JSON.stringify. `counter` must be higher than the
// counter of every message sent before on the same connection.
export async function sealMessage(message, { key, token, counter, now = Date.now() }) {
  if ('sig' in message) throw new TypeError('a message to sign must not carry a signature yet');
  const body = { ...message, ws_token: token, ts: Math.floor(now / 1000), counter };
  return { ...body, sig: await signText(key, canonicalText(body)) };
}
