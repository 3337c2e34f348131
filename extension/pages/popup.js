// The toolbar popup: the accounts Talvane holds for the site in the current tab, by name and
// username; picking one fills it into the page. "Generate password" fills a new password into
// the page's sign-up or change-of-password form; the popup never sees the password.
import '../lib/extension_messages.js';
import { POPUP_ERRORS } from '../lib/texts.js';

const { Msg } = globalThis.talvane;
const $ = (id) => document.getElementById(id);

// The tab the popup acts on: the active tab of its window, or the one named in its address
// when the popup is opened as a page of its own (?tab=ID).
async function targetTab() {
  const named = Number(new URLSearchParams(location.search).get('tab'));
  if (Number.isInteger(named) && named > 0) return named;
  const [tab] = await chrome.tabs.query({ active: true, currentWindow: true });
  return tab?.id;
}

function say(text) {
  $('state').textContent = text;
}

async function fill(tabId, item) {
  for (const button of document.querySelectorAll('#accounts button')) button.disabled = true;
  say(`Filling ${item.username || item.display}…`);
  const outcome = await chrome.runtime.sendMessage({ type: Msg.FILL_TAB, tabId, record_id: item.record_id });
  document.body.dataset.outcome = outcome;
  if (outcome === 'filled') {
    say('Filled.');
    window.close();
  } else {
    say(POPUP_ERRORS[outcome] ?? 'The login could not be filled.');
    for (const button of document.querySelectorAll('#accounts button')) button.disabled = false;
  }
}

async function generate(tabId) {
  $('generate').disabled = true;
  const outcome = await chrome.runtime.sendMessage({ type: Msg.GENERATE_TAB, tabId });
  $('generated').textContent = outcome === 'filled' ? 'Filled a new password.'
    : POPUP_ERRORS[outcome] ?? 'No new password was filled.';
  $('generate').disabled = false;
}

function show(tabId, { site, items, error }) {
  if (site) $('site').textContent = site;
  if (error) {
    say(POPUP_ERRORS[error] ?? 'Talvane cannot fill this page.');
    return;
  }
  if (items.length === 0) {
    say('Talvane has no login for this site.');
    return;
  }
  say(items.length === 1 ? 'One account:' : `${items.length} accounts:`);
  for (const item of items) {
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'account';
    const name = document.createElement('span');
    name.textContent = item.display || site;
    const user = document.createElement('small');
    user.textContent = item.username || '(no username)';
    button.append(name, user);
    button.addEventListener('click', () => fill(tabId, item));
    const li = document.createElement('li');
    li.append(button);
    $('accounts').append(li);
  }
}

const tabId = await targetTab();
if (tabId === undefined) {
  say(POPUP_ERRORS['no-page']);
} else {
  $('generate').addEventListener('click', () => generate(tabId));
  $('generate').disabled = false;
  show(tabId, await chrome.runtime.sendMessage({ type: Msg.ACCOUNTS, tabId }));
}
