// The engine's signature on what it sends to a paired connection, which tells the extension that
// the program on the port is the Talvane it paired with and not any program of the machine's
// users that took the port: "engine_ts", the engine's clock in whole seconds, and "engine_sig",
// HMAC-SHA-256 keyed with the pairing's message key over the canonical text of the message as
// received without "engine_sig", as 64 lower-case hex digits. A reply also names the counter
// of the request it answers in "reply_to" (checked where replies meet their requests).
import { canonicalOfReceived } from './canonical.js';
import { hexToBytes } from './digest.js';

// The largest difference between the engine's clock and the extension's that is accepted, the
// same the engine allows the extension.
export const MAX_SKEW_SECONDS = 120;
const SIGNATURE = /^[0-9a-f]{64}$/;

// Whether `message`, parsed from the received `text`, carries a valid signature made with `key`
// (the message key, imported for "verify") at a time close enough to `now` (milliseconds).
export async function isSignedByEngine(key, text, message, now = Date.now()) {
  const { engine_sig: signature, engine_ts: sentAt } = message;
  if (typeof signature !== 'string' || !SIGNATURE.test(signature)) return false;
  if (!Number.isInteger(sentAt) || Math.abs(Math.floor(now / 1000) - sentAt) > MAX_SKEW_SECONDS) return false;
  let signed;
  try {
    signed = new TextEncoder().encode(canonicalOfReceived(text, 'engine_sig'));
  } catch {
    return false; // text the engine could not have signed
  }
  return crypto.subtle.verify('HMAC', key, hexToBytes(signature), signed);
}
