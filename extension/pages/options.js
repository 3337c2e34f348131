// The options page: the connection and pairing state as it changes, and pairing by blob.
import '../lib/extension_messages.js';
import { BLOB_ERRORS, statusText } from '../lib/texts.js';
import { BlobError, decodePairingBlob } from '../lib/pairing_blob.js';
import { storePairing } from '../lib/pairing_store.js';

const { Msg } = globalThis.talvane;
const $ = (id) => document.getElementById(id);

function render(status) {
  if (!status) return;
  const text = statusText(status);
  $('connection').textContent = text.connection;
  $('pairing').textContent = text.pairing;
  document.body.dataset.connection = status.connection;
  document.body.dataset.pairing = status.pairing;
}

async function pairWithBlob(event) {
  event.preventDefault();
  const field = $('blob');
  const result = $('blob-result');
  let pairing;
  try {
    pairing = decodePairingBlob(field.value);
  } catch (error) {
    result.textContent = error instanceof BlobError ? BLOB_ERRORS[error.reason] : BLOB_ERRORS.not_json;
    result.dataset.outcome = error.reason ?? 'not_json';
    return;
  }
  // The blob holds the message key: it does not stay in the page once it is stored.
  field.value = '';
  await storePairing(pairing, 'blob');
  result.textContent = 'Pairing blob stored. Connecting with it…';
  result.dataset.outcome = 'stored';
  chrome.runtime.sendMessage({ type: Msg.PAIRING_UPDATED }).catch(() => {});
}

$('extension-id').textContent = chrome.runtime.id;
$('blob-form').addEventListener('submit', pairWithBlob);
$('pair-again').addEventListener('click', () => {
  chrome.runtime.sendMessage({ type: Msg.TAKE_NEW_KEYS }).catch(() => {});
});
// The worker's answer gives the state at once (and wakes the worker); later changes come
// through session storage, and an answer that arrives after a change is older than it.
let changed = false;
chrome.storage.session.onChanged.addListener((changes) => {
  if (!changes.status) return;
  changed = true;
  render(changes.status.newValue);
});
chrome.runtime.sendMessage({ type: Msg.STATUS }).then((status) => changed || render(status), () => {});
