// The text the engine signs and checks for every message: keys sorted by code point at every
// depth, no whitespace, raw UTF-8 for everything but quotes, backslashes and control
// characters. For a message the extension sends it is computed from the same value that
// JSON.stringify sends, so the engine reads back exactly what was signed: numbers that
// JSON.stringify writes without a fraction or exponent are integers to the engine, all others
// doubles in their shortest round-trip form. For a message the engine sends it is computed from
// the received text, as the engine computed it from what it wrote.
import { NumberText, readReceived } from './received_json.js';

const SHORT_ESCAPES = { '"': '\\"', '\\': '\\\\', '\b': '\\b', '\t': '\\t', '\n': '\\n', '\f': '\\f', '\r': '\\r' };

function canonicalString(text) {
  let out = '"';
  for (let i = 0; i < text.length; i++) {
    const ch = text[i];
    const code = text.charCodeAt(i);
    if (SHORT_ESCAPES[ch]) {
      out += SHORT_ESCAPES[ch];
    } else if (code < 0x20) {
      out += '\\u' + code.toString(16).padStart(4, '0');
    } else if (code >= 0xd800 && code <= 0xdfff) {
      // A surrogate must be half of a pair: a lone one has no UTF-8 form, and the engine refuses
      // such a message outright.
      const next = text.charCodeAt(i + 1);
      if (code > 0xdbff || !(next >= 0xdc00 && next <= 0xdfff)) {
        throw new TypeError('text with a lone surrogate cannot be signed');
      }
      out += ch + text[i + 1];
      i++;
    } else {
      out += ch;
    }
  }
  return out + '"';
}

// A double as the engine writes it: plain notation from 1e-4 up to 1e16, exponent notation
// (sign and at least two digits) outside, always with a fraction or an exponent.
function canonicalDouble(value) {
  if (value === 0) return Object.is(value, -0) ? '-0.0' : '0.0';
  const [mantissa, exponentText] = value.toExponential().split('e');
  const exponent = Number(exponentText);
  const negative = mantissa.startsWith('-');
  const digits = mantissa.replace('-', '').replace('.', '');
  const sign = negative ? '-' : '';
  if (exponent < -4 || exponent >= 16) {
    const head = digits.length > 1 ? `${digits[0]}.${digits.slice(1)}` : digits;
    const expSign = exponent < 0 ? '-' : '+';
    return `${sign}${head}e${expSign}${String(Math.abs(exponent)).padStart(2, '0')}`;
  }
  if (exponent < 0) return `${sign}0.${'0'.repeat(-exponent - 1)}${digits}`;
  const whole = digits.slice(0, exponent + 1).padEnd(exponent + 1, '0');
  const fraction = digits.slice(exponent + 1) || '0';
  return `${sign}${whole}.${fraction}`;
}

function canonicalNumber(value) {
  if (!Number.isFinite(value)) throw new TypeError('only finite numbers can be signed');
  const sent = JSON.stringify(value);
  return /^-?\d+$/.test(sent) ? sent : canonicalDouble(value);
}

function compareCodePoints(a, b) {
  const x = Array.from(a);
  const y = Array.from(b);
  for (let i = 0; i < Math.min(x.length, y.length); i++) {
    const d = x[i].codePointAt(0) - y[i].codePointAt(0);
    if (d !== 0) return d;
  }
  return x.length - y.length;
}

function canonicalValue(value, inArray) {
  if (value === null) return 'null';
  switch (typeof value) {
    case 'boolean':
      return value ? 'true' : 'false';
    case 'number':
      return canonicalNumber(value);
    case 'string':
      return canonicalString(value);
    case 'undefined':
    case 'function':
    case 'symbol':
      return inArray ? 'null' : undefined; // as JSON.stringify sends them
    case 'object':
      if (Array.isArray(value)) return `[${value.map((v) => canonicalValue(v, true)).join(',')}]`;
      return canonicalObject(value);
    default:
      throw new TypeError(`a ${typeof value} cannot be signed`);
  }
}

function canonicalObject(object) {
  const members = [];
  for (const key of Object.keys(object).sort(compareCodePoints)) {
    const text = canonicalValue(object[key], false);
    if (text !== undefined) members.push(`${canonicalString(key)}:${text}`);
  }
  return `{${members.join(',')}}`;
}

// The canonical text of a message object, as the engine computes it from what JSON.stringify
// of the same object sends.
export function canonicalText(message) {
  if (message === null || typeof message !== 'object' || Array.isArray(message)) {
    throw new TypeError('only an object can be signed');
  }
  return canonicalObject(message);
}

function receivedValue(value) {
  if (value instanceof Map) {
    const keys = [...value.keys()].sort(compareCodePoints);
    return `{${keys.map((k) => `${canonicalString(k)}:${receivedValue(value.get(k))}`).join(',')}}`;
  }
  if (Array.isArray(value)) return `[${value.map(receivedValue).join(',')}]`;
  if (value instanceof NumberText) {
    if (value.isInteger) return BigInt(value.text).toString();
    const double = Number(value.text);
    if (!Number.isFinite(double)) throw new TypeError('only finite numbers can be signed');
    return canonicalDouble(double);
  }
  return canonicalValue(value, true);
}

// The canonical text of a received message without its top-level member `omitted` (the one
// that carries the signature).
export function canonicalOfReceived(text, omitted) {
  const message = readReceived(text);
  if (!(message instanceof Map)) throw new TypeError('only an object can be signed');
  message.delete(omitted);
  return receivedValue(message);
}
