import assert from 'node:assert/strict';
import { webcrypto } from 'node:crypto';
import test from 'node:test';

import { importMessageKey } from '../lib/envelope.js';
import { isSignedByEngine } from '../lib/engine_signature.js';
import { pythonCanonical } from './python_oracle.js';

globalThis.crypto ??= webcrypto; // Node 18 has Web Crypto only as a module

const KEY = '8f'.repeat(16) + '0123456789abcdef'.repeat(2);
const OTHER_KEY = 'a5'.repeat(32);
const NOW_MS = 1765800000999;
const NOW = Math.floor(NOW_MS / 1000);

// The text as the engine sends it: `text` with "engine_sig" added last, the signature as Python
// computes it from `text` (the engine's canonical form) with `keyHex`.
function signedText(text, keyHex = KEY) {
  const [{ sig }] = pythonCanonical([text], keyHex, 'engine_sig');
  return text.replace(/}\s*$/, `, "engine_sig": "${sig}"}`);
}

const accepted = (key, text) => isSignedByEngine(key, text, JSON.parse(text), NOW_MS);

test('what the engine signs is accepted, in whatever form the engine wrote it', async () => {
  const key = await importMessageKey(KEY);
  const texts = [
    `{"action": "login", "domain": "example.com", "login_url": "", "engine_ts": ${NOW}}`,
    `{"action": "peek_result", "req_id": "r1", "items": [{"username": "\\u00e4lice", "display": "Caf\\u00e9 \\ud83d\\ude00", ` +
      `"record_id": "a1b2c3d4e5f6"}], "engine_ts": ${NOW}, "reply_to": 7}`,
    `{"action": "collections_ack", "collection": {"id": "c_1", "name": "A\\/B", "created": 1765800000.5}, ` +
      `"reply_to": 123456789012345678901234567890, "engine_ts": ${NOW}}`,
    `{"action": "x", "n": [1.0, 1e-05, 1e+16, -0, 100, 2.50, 1E2], "engine_ts": ${NOW}}`,
    `{"action": "x", "a": 1, "a": 2, "engine_ts": ${NOW}}`,
    `{"engine_ts": ${NOW - 120}, "action": "x"}`,
    `{"engine_ts": ${NOW + 120}, "action": "x"}`,
  ];
  for (const text of texts) assert.equal(await accepted(key, signedText(text)), true, text);
});

test('a message without the engine\'s valid, timely signature is refused', async () => {
  const key = await importMessageKey(KEY);
  const login = `{"action": "login", "domain": "example.com", "login_url": "", "engine_ts": ${NOW}}`;
  const signed = signedText(login);
  const signature = JSON.parse(signed).engine_sig;
  const cases = [
    ['no signature', login],
    ['signed with another key', signedText(login, OTHER_KEY)],
    ['a value changed after signing', signed.replace('example.com', 'example.org')],
    ['a member added after signing', signed.replace('"login_url": ""', '"login_url": "", "extra": 1')],
    ['a number written in another form', signedText(login.replace('""', '1.0')).replace('1.0', '1')],
    ['the signature in upper case', signed.replace(signature, signature.toUpperCase())],
    ['the signature cut short', signed.replace(signature, signature.slice(2))],
    ['the signature as a number', signed.replace(`"${signature}"`, '7')],
    ['no clock', signedText('{"action": "login", "domain": "example.com"}')],
    ['121 s behind', signedText(login.replace(String(NOW), String(NOW - 121)))],
    ['121 s ahead', signedText(login.replace(String(NOW), String(NOW + 121)))],
    ['the clock as text', signedText(login.replace(String(NOW), `"${NOW}"`))],
    ['the clock with a fraction', signedText(login.replace(String(NOW), `${NOW}.5`))],
  ];
  for (const [name, text] of cases) assert.equal(await accepted(key, text), false, name);
});
