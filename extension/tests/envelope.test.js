import assert from 'node:assert/strict';
import { webcrypto } from 'node:crypto';
import test from 'node:test';

import { importMessageKey, sealMessage } from '../lib/envelope.js';
import { pythonCanonical } from './python_oracle.js';

globalThis.crypto ??= webcrypto; // Node 18 has Web Crypto only as a module

const KEY = '8f'.repeat(16) + '0123456789abcdef'.repeat(2);
const TOKEN = '0123456789abcdef0123456789abcdef';

test('the signature is the HMAC-SHA-256 the engine computes from the sent text', async () => {
  const key = await importMessageKey(KEY);
  const messages = [
    { action: 'ping' },
    { action: 'peek', domain: 'https://login.example.com/', req_id: 'r1' },
    { action: 'save', domain: 'example.com', username: 'älice 😀', password: 'p"w\\\n', login_url: 'https://example.com/a' },
    { action: 'authorize_fill', domain: 'http://127.0.0.1:8080', username: '', record_id: 'a1b2c3d4e5f6' },
  ];
  const sealed = [];
  for (const [i, message] of messages.entries()) {
    sealed.push(await sealMessage(message, { key, token: TOKEN, counter: i + 1, now: 1765800000999 }));
  }
  const oracle = pythonCanonical(sealed.map((s) => JSON.stringify(s)), KEY);
  sealed.forEach((s, i) => {
    assert.equal(s.sig, oracle[i].sig);
    assert.match(s.sig, /^[0-9a-f]{64}$/);
    assert.deepEqual({ ws_token: s.ws_token, ts: s.ts, counter: s.counter }, { ws_token: TOKEN, ts: 1765800000, counter: i + 1 });
  });
});

test('keys and messages that cannot be used are refused', async () => {
  for (const bad of ['', 'AB'.repeat(32), 'ab'.repeat(31), 'zz'.repeat(32), 'ab'.repeat(33)]) {
    await assert.rejects(importMessageKey(bad), TypeError, bad);
  }
  const key = await importMessageKey(KEY);
  await assert.rejects(sealMessage({ action: 'ping', sig: 'x' }, { key, token: TOKEN, counter: 1 }), TypeError);
});
