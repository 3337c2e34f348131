// What the options page and the popup say about the connection, the engine's refusals and
// pasted pairing blobs.
import { ENGINE_ADDRESS } from './engine_address.js';

const PAIR_HINT = 'In Talvane press Ctrl+P: it copies the pairing blob and accepts new extensions for two ' +
  'minutes, during which this extension pairs by itself. You can also paste the blob below.';

// The engine's reasons for refusing a pair claim, as it sends them.
export const REFUSALS = {
  'no allowlist configured': `Talvane is not accepting new extensions right now. ${PAIR_HINT}`,
  'extension not approved': `Talvane is paired with another extension and does not know this one yet. ${PAIR_HINT}`,
  'origin mismatch': 'Talvane refused the pairing because the request did not come from this extension as ' +
    'the browser reports it. Reload the extension on chrome://extensions and try again.',
  bad_ext_id: 'Talvane refused the pairing because this extension\'s ID is not a valid browser extension ID. ' +
    'Load the extension from Talvane\'s own "extension" folder.',
  no_key: 'Talvane has no message key yet. Finish setting up Talvane, then restart it.',
  no_answer: 'The program on this port did not answer the pairing request. Is it Talvane?',
};

export function refusalText(reason) {
  return REFUSALS[reason] ?? `Talvane refused the pairing (${reason || 'no reason given'}). ${PAIR_HINT}`;
}

export const BLOB_ERRORS = {
  empty: 'Paste the pairing blob first: in Talvane press Ctrl+P, then paste here.',
  not_base64url: 'That is not a pairing blob: a blob has only letters, digits, "-" and "_". Copy it again ' +
    'with Ctrl+P in Talvane.',
  not_json: 'That text does not decode to a pairing blob; it may be cut short. Copy it again with Ctrl+P in ' +
    'Talvane.',
  no_token: 'That pairing blob has no access token. Copy it again with Ctrl+P in Talvane.',
  bad_key: 'That pairing blob has no valid message key. Finish setting up Talvane, then copy the blob again ' +
    'with Ctrl+P.',
};

const KEYS_CHANGED = 'Talvane\'s keys changed — pair again? Talvane offers other keys than the ones this ' +
  'extension paired with, as it does after it was set up again. If you did not do that, another program may be ' +
  'answering on Talvane\'s port: leave it, and the extension neither fills nor saves logins meanwhile.';

// One line for the connection and one for the pairing: {connection, pairing, ok}.
export function statusText(status) {
  if (status.connection === 'offline') {
    return { ok: false, connection: `Not connected: Talvane is not running or not listening on ${ENGINE_ADDRESS}. ` +
      'Start Talvane; the extension connects by itself.', pairing: '' };
  }
  if (status.connection === 'connecting') return { ok: false, connection: `Connecting to Talvane on ${ENGINE_ADDRESS}…`, pairing: '' };
  const connection = `Connected to Talvane on ${ENGINE_ADDRESS}.`;
  switch (status.pairing) {
    case 'paired':
      return { ok: true, connection, pairing: status.pairedBy === 'blob' ? 'Paired with the pairing blob.' : 'Paired.' };
    case 'checking':
      return { ok: false, connection, pairing: 'Checking the pairing…' };
    case 'keys_changed':
      return { ok: false, connection, pairing: KEYS_CHANGED };
    case 'rejected':
      return { ok: false, connection, pairing: 'Talvane did not accept the stored pairing (it may have been set up ' +
        `again). ${PAIR_HINT}` };
    default:
      return { ok: false, connection, pairing: status.refusal ? refusalText(status.refusal) : 'Pairing…' };
  }
}

// What the popup says when it cannot list or fill accounts, or fill a new password.
export const POPUP_ERRORS = {
  'no-page': 'Talvane fills logins on web pages only.',
  insecure: 'This page is not secure (plain http on a public site): Talvane does not fill it.',
  'not-paired': 'The extension is not connected to Talvane. Open the options page for details.',
  'no-fields': 'No login fields on this page.',
  refused: 'Talvane did not hand out the login.',
  'other-site': 'The login belongs to another site.',
  'no-account': 'That account is no longer in Talvane.',
  'no-new-password-field': 'No new-password field on this page.',
};
