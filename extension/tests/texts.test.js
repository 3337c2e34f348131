import assert from 'node:assert/strict';
import test from 'node:test';

import { BLOB_ERRORS, refusalText, REFUSALS, statusText } from '../lib/texts.js';

test('every reason the engine gives for refusing a pair claim has its own message', () => {
  const reasons = ['bad_ext_id', 'origin mismatch', 'no allowlist configured', 'extension not approved'];
  const texts = reasons.map(refusalText);
  assert.equal(new Set(texts).size, reasons.length);
  texts.forEach((text, i) => assert.equal(text, REFUSALS[reasons[i]]));
  assert.match(refusalText('something new'), /something new/);
});

test('the options page says what the state is', () => {
  const cases = [
    [{ connection: 'offline' }, /Not connected.*127\.0\.0\.1:8765/],
    [{ connection: 'connecting' }, /Connecting/],
    [{ connection: 'connected', pairing: 'paired', pairedBy: 'claim' }, /^Paired\.$/],
    [{ connection: 'connected', pairing: 'paired', pairedBy: 'blob' }, /pairing blob/],
    [{ connection: 'connected', pairing: 'rejected' }, /did not accept the stored pairing/],
    [{ connection: 'connected', pairing: 'keys_changed' }, /^Talvane's keys changed — pair again\?/],
    [{ connection: 'connected', pairing: 'none', refusal: 'no allowlist configured' }, /not accepting new extensions/],
  ];
  for (const [status, expected] of cases) {
    const text = statusText(status);
    assert.match(text.pairing || text.connection, expected);
    assert.equal(text.ok, status.pairing === 'paired');
  }
  assert.deepEqual(Object.keys(BLOB_ERRORS).sort(), ['bad_key', 'empty', 'no_token', 'not_base64url', 'not_json']);
});
