import assert from 'node:assert/strict';
import test from 'node:test';

import { BlobError, decodePairingBlob } from '../lib/pairing_blob.js';

const TOKEN = '0123456789abcdef0123456789abcdef';
const KEY = 'ab'.repeat(32);
const blobOf = (text) => Buffer.from(text, 'utf8').toString('base64url');
// As Talvane writes it: compact, ws_token first, base64url without padding.
const GOOD = blobOf(`{"ws_token":"${TOKEN}","hmac_key":"${KEY}"}`);

test('a blob as Talvane copies it decodes, also with what pasting adds', () => {
  assert.equal(GOOD.length, 167);
  for (const pasted of [GOOD, ` ${GOOD}\n`, `${GOOD.slice(0, 80)}\n${GOOD.slice(80)}`, `${GOOD}=`,
    blobOf(`{ "hmac_key": "${KEY}", "ws_token": "${TOKEN}", "extra": 1 }`)]) {
    assert.deepEqual(decodePairingBlob(pasted), { ws_token: TOKEN, hmac_key: KEY }, pasted);
  }
});

test('each kind of bad paste names its reason', () => {
  const cases = [
    ['', 'empty'],
    ['   \n', 'empty'],
    [GOOD.replace(/.$/, '+'), 'not_base64url'],
    ['ab.cd', 'not_base64url'],
    [GOOD.slice(0, 165), 'not_base64url'], // a length no base64 text has
    [GOOD.slice(0, 100), 'not_json'],
    [blobOf('[1,2]'), 'not_json'],
    [blobOf('null'), 'not_json'],
    [Buffer.from([0xff, 0xfe, 0x7b]).toString('base64url'), 'not_json'],
    [blobOf(`{"hmac_key":"${KEY}"}`), 'no_token'],
    [blobOf(`{"ws_token":"","hmac_key":"${KEY}"}`), 'no_token'],
    [blobOf(`{"ws_token":7,"hmac_key":"${KEY}"}`), 'no_token'],
    [blobOf(`{"ws_token":"${TOKEN}","hmac_key":""}`), 'bad_key'],
    [blobOf(`{"ws_token":"${TOKEN}","hmac_key":"${KEY.toUpperCase()}"}`), 'bad_key'],
    [blobOf(`{"ws_token":"${TOKEN}","hmac_key":"${KEY.slice(2)}"}`), 'bad_key'],
  ];
  for (const [pasted, reason] of cases) {
    assert.throws(() => decodePairingBlob(pasted), (e) => e instanceof BlobError && e.reason === reason, pasted);
  }
});
