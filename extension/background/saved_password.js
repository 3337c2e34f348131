// Whether a captured login would change the password of an account Talvane already holds. The
// engine says which accounts a site has (peek), and hands out a stored password only inside a
// fill window that the extension opens for one account (authorize_fill, getcreds): the two
// passwords are compared here by their SHA-256 digests, and the stored one is not kept.
import { sha256Hex } from '../lib/digest.js';
import * as session from './session.js';

const normalised = (text) => String(text ?? '').trim().toLowerCase();

// The site's name as the engine gives it when `capture` would replace a saved password (or
// when the saved one cannot be read to tell), else null: a new account, or the same password.
export async function passwordChangeSite(capture) {
  const accounts = await session.peek(capture.domain);
  const account = accounts.find((a) => normalised(a.username) === normalised(capture.username));
  if (!account) return null;
  const authorized = await session.authorizeFill(capture.domain, account.username ?? '', account.record_id ?? '');
  const saved = authorized ? await session.getCreds(capture.domain) : null;
  if (saved && (await sha256Hex(String(saved.password ?? ''))) === (await sha256Hex(capture.password))) return null;
  return String(authorized?.domain || capture.domain);
}
