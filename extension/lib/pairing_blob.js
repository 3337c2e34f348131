// The pairing blob that Talvane copies to the clipboard (Ctrl+P): base64url, without padding, of
// the compact JSON object {"ws_token": …, "hmac_key": …}. Decoding either gives the two values
// or names what is wrong, so the options page can say it plainly.

const BASE64URL = /^[A-Za-z0-9_-]*$/;
const HEX_KEY = /^[0-9a-f]{64}$/;
// The token is handed back verbatim in every message; anything printable and short is accepted.
const TOKEN = /^[\x21-\x7e]{1,256}$/;

export class BlobError extends Error {
  constructor(reason) {
    super(reason);
    this.reason = reason;
  }
}

function base64urlToBytes(text) {
  if (text.length % 4 === 1) throw new BlobError('not_base64url');
  const standard = text.replace(/-/g, '+').replace(/_/g, '/');
  const binary = atob(standard + '='.repeat((4 - (standard.length % 4)) % 4));
  return Uint8Array.from(binary, (c) => c.charCodeAt(0));
}

// {ws_token, hmac_key} from pasted text; throws BlobError with one of the reasons "empty",
// "not_base64url", "not_json", "no_token", "bad_key".
export function decodePairingBlob(pasted) {
  // Pasting may bring line breaks or blanks with it, and a copy from elsewhere may be padded.
  const text = String(pasted ?? '').replace(/\s+/g, '').replace(/=+$/, '');
  if (!text) throw new BlobError('empty');
  if (!BASE64URL.test(text)) throw new BlobError('not_base64url');
  let value;
  try {
    const json = new TextDecoder('utf-8', { fatal: true }).decode(base64urlToBytes(text));
    value = JSON.parse(json);
  } catch (error) {
    if (error instanceof BlobError) throw error;
    throw new BlobError('not_json');
  }
  if (value === null || typeof value !== 'object' || Array.isArray(value)) throw new BlobError('not_json');
  const { ws_token: token, hmac_key: key } = value;
  if (typeof token !== 'string' || !TOKEN.test(token)) throw new BlobError('no_token');
  if (typeof key !== 'string' || !HEX_KEY.test(key)) throw new BlobError('bad_key');
  return { ws_token: token, hmac_key: key };
}
