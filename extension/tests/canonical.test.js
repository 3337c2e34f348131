import assert from 'node:assert/strict';
import test from 'node:test';

import { canonicalOfReceived, canonicalText } from '../lib/canonical.js';
import { pythonCanonical } from './python_oracle.js';

// The engine computes the canonical text from what it receives: the extension's canonical text
// of a value must equal Python's of JSON.stringify of the same value, top-level "sig" removed.
function withoutSig(value) {
  const { sig, ...rest } = value;
  return rest;
}

function assertMatchesPython(values) {
  const oracle = pythonCanonical(values.map((v) => JSON.stringify(v)));
  values.forEach((value, i) => {
    assert.equal(canonicalText(withoutSig(value)), oracle[i].canonical, JSON.stringify(value));
  });
}

test('the engine test cases, as the extension would send them', () => {
  const texts = [
    '{"b":1,"a":2,"b":3}',
    '{"n":123456789012345678901234567890}',
    '{"n":-0,"m":1E2,"k":1.50,"j":2e-7}',
    '{"s":"\\u00e9\\ud83d\\ude00\\/"}',
    '{"sig":"x","nested":{"sig":"kept","z":[{"b":1,"a":0}]}}',
    '{"counter":"7"}',
  ];
  assertMatchesPython(texts.map((t) => JSON.parse(t)));
});

test('texts the extension sends', () => {
  assertMatchesPython([
    { action: 'ping', ws_token: 't'.repeat(32), ts: 1765800000, counter: 1 },
    { action: 'save', domain: 'bücher.example', username: 'ÄLICE 😀', password: 'p"a\\s\ns\tw\u0001\u007f/',
      login_url: 'https://bücher.example/login', ws_token: 'x', ts: 1, counter: 99 },
    { '😀': 1, '\uffff': 2, 'é': 3, Z: 4, a: 5, '': 6 }, // code point order, not UTF-16 order
    { list: [1, 'two', null, true, false, { z: 1, y: [] }], empty: {}, u: '\u2028\u2029\b\f\r' },
    { numbers: [0, -1, 0.5, -0.5, 1.5, 100.25, 1e-4, 1e-5, 2.5e-7, 1e15 + 0.5, 1e16, 1e21, 1.7976931348623157e308,
      5e-324, 123456789.123, Number.MAX_SAFE_INTEGER, -0] },
    { skipped: undefined, kept: [undefined, () => 1] },
  ]);
});

// Messages of random members: texts from every plane and the characters that need escapes,
// doubles from random bit patterns, integers, nested arrays and objects.
function randomMessages(count) {
  let seed = 20261216;
  const next = () => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed / 2147483648;
  };
  const text = () => {
    let s = '';
    for (let i = Math.floor(next() * 8); i > 0; i--) {
      const roll = next();
      if (roll < 0.5) s += String.fromCharCode(0x20 + Math.floor(next() * 95));
      else if (roll < 0.6) s += '"\\/\b\f\n\r\t\u0000\u001f\u007f'[Math.floor(next() * 11)];
      else {
        let cp = 0x80 + Math.floor(next() * (0x110000 - 0x80));
        if (cp >= 0xd800 && cp <= 0xdfff) cp = 0xfffd;
        s += String.fromCodePoint(cp);
      }
    }
    return s;
  };
  const double = () => {
    const view = new DataView(new ArrayBuffer(8));
    for (;;) {
      for (let i = 0; i < 8; i++) view.setUint8(i, Math.floor(next() * 256));
      const value = view.getFloat64(0);
      if (Number.isFinite(value)) return value;
    }
  };
  const value = (depth) => {
    const roll = next();
    if (depth < 3 && roll < 0.15) return Array.from({ length: Math.floor(next() * 4) }, () => value(depth + 1));
    if (depth < 3 && roll < 0.3) return Object.fromEntries(Array.from({ length: Math.floor(next() * 4) }, () => [text(), value(depth + 1)]));
    return [() => null, () => next() < 0.5, () => Math.floor((next() - 0.5) * 2 ** 53), double, text][Math.floor(next() * 5)]();
  };
  return Array.from({ length: count }, () => ({
    ...Object.fromEntries(Array.from({ length: 1 + Math.floor(next() * 5) }, () => [text(), value(0)])),
    action: 'ping', ws_token: 't'.repeat(32), ts: 1765800000, counter: 1 + Math.floor(next() * 1e6),
  }));
}

test('random messages with doubles from random bit patterns and every plane', () => {
  assertMatchesPython(randomMessages(500));
});

test('a received message is read from its text, as the engine wrote it', () => {
  const texts = [
    // the engine's own message form: blanks after separators, non-ASCII escaped
    '{"action": "peek_result", "req_id": "r1", "items": [{"username": "\\u00c4LICE", "display": "Caf\\u00e9 \\ud83d\\ude00"}]}',
    '{"b":1,"a":2,"b":3}',
    '{"n": [1.0, 1.50, 1E2, 2e-7, 1e+16, -0, -0.0, 0, 123456789012345678901234567890, -5]}',
    '{"s": "\\/ \\" \\\\ \\b\\f\\n\\r\\t \\u0001 \\u007f /", "sig": "kept", "nested": {"engine_sig": "kept"}}',
    ' \t\r\n{ "z" : [ ] , "y" : { } , "x" : [ true , false , null ] } \n',
    ...randomMessages(300).map((m) => JSON.stringify(m)),
  ];
  const oracle = pythonCanonical(texts, '', 'engine_sig');
  texts.forEach((text, i) => assert.equal(canonicalOfReceived(text, 'engine_sig'), oracle[i].canonical, text));
  assert.equal(canonicalOfReceived('{"engine_sig": "x", "a": 1}', 'engine_sig'), '{"a":1}');
});

test('what the engine could not read back the same way is refused', () => {
  for (const bad of [{ s: '\ud800' }, { s: 'a\udc00b' }, { n: NaN }, { n: Infinity }, [1, 2], 'text', null]) {
    assert.throws(() => canonicalText(bad), TypeError, JSON.stringify(bad));
  }
  for (const bad of ['{"s": "\\ud800"}', '{"n": 1e400}', '[1, 2]', '"text"', 'null']) {
    assert.throws(() => canonicalOfReceived(bad, 'engine_sig'), TypeError, bad);
  }
  for (const bad of ['{"a": 1', '{"a": 01}', '{"a": 1,}', '{"a": .5}', "{'a': 1}", '{"a": 1} x', '{"a": "\u0001"}']) {
    assert.throws(() => canonicalOfReceived(bad, 'engine_sig'), SyntaxError, bad);
  }
});
