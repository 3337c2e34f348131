// Filling a login into a page: for a one-click login that Talvane starts ("login" from the
// engine), in the tab it opens, and for an account the user picks in the popup. Frames that hold
// a login form ask for the login themselves; the extension hands it only to a frame of the
// page's own origin whose site the engine confirms, through peek, authorize_fill and getcreds.
import '../lib/extension_messages.js';
import { hostBelongsToDomain, hostOf, mayCarryLogins, mayFill, originOf } from '../lib/site.js';
import { pageFrame } from './frames.js';
import * as loginTab from './login_tab.js';
import * as session from './session.js';

// How long an account picked in the popup waits for a frame with a login form to answer.
const POPUP_WAIT_MS = 5_000;
// How long an account choice shown in a page stays answerable.
const CHOICE_MS = 120_000;

const popupFills = new Map(); // tab id -> {recordId, deadline, finish}
const choices = new Map(); // frame key -> {frame, site, items, deadline}
let queue = Promise.resolve();
const { Msg } = globalThis.talvane;

// One fill at a time: each one's requests and replies stay together.
function serially(task) {
  const result = queue.then(task);
  queue = result.catch(() => {});
  return result;
}

const frameKey = (f) => `${f.tabId}/${f.frameId}/${f.documentId}`;

function toFrame(frame, message) {
  return chrome.tabs.sendMessage(frame.tabId, message, { frameId: frame.frameId, documentId: frame.documentId });
}

// Asks the engine for the chosen account's login and hands it to the frame. `site` is the
// domain the login must belong to when the engine named it (a one-click login).
async function deliver(frame, item, site) {
  const authorized = await session.authorizeFill(frame.origin, item.username ?? '', item.record_id ?? '');
  if (!authorized) return 'refused';
  // The engine's own reduction of the page's address: the registrable domain it will serve.
  const domain = String(authorized.domain ?? '');
  if ((site && domain !== site) || !mayFill(frame.url, domain)) return 'other-site';
  const creds = await session.getCreds(frame.origin);
  if (!creds || creds.domain !== domain) return 'refused';
  const answer = await toFrame(frame, { type: Msg.FILL, origin: frame.origin, username: String(creds.username ?? ''),
    password: String(creds.password ?? '') }).catch(() => null);
  return answer?.filled ? 'filled' : 'no-fields';
}

function offerChoice(frame, site, items) {
  const shown = items.map(({ display, username, record_id }) => ({ display, username, record_id }));
  choices.set(frameKey(frame), { frame, site, items: shown, deadline: Date.now() + CHOICE_MS });
  toFrame(frame, { type: Msg.CHOOSE, domain: site ?? hostOf(frame.url), items: shown }).catch(() => {});
}

async function fillFrame(frame, { site = null, recordId = null }) {
  if (!mayCarryLogins(frame.url)) return 'insecure';
  if (site && !mayFill(frame.url, site)) return 'other-site';
  if (!(await session.ready())) return 'not-paired';
  const items = await session.peek(frame.origin);
  let item = null;
  if (recordId) {
    item = items.find((i) => i.record_id === recordId) ?? null;
  } else if (items.length === 1) {
    item = items[0];
  } else if (items.length > 1) {
    offerChoice(frame, site, items);
    return 'choosing';
  }
  return item ? deliver(frame, item, site) : 'no-account';
}

// The engine started a one-click login: the tab it opens is filled as soon as it shows a login
// form.
export function onEngineLogin(message) {
  const domain = String(message.domain ?? '').trim().toLowerCase();
  if (domain) loginTab.expectLogin(domain);
}

// A tab was created, or navigated to `url`: when it is the one-click login's tab, its frames
// with a login form say so (again, if they did before it was known).
export async function onTabOpened(tabId, url) {
  if (await loginTab.claimTab(tabId, url)) chrome.tabs.sendMessage(tabId, { type: Msg.ANNOUNCE }).catch(() => {});
}

export function onTabCreated(tab) {
  loginTab.noteCreated(tab.id);
  onTabOpened(tab.id, tab.pendingUrl || tab.url || '').catch(() => {});
}

// A frame holds a login form.
export function onLoginForm(sender) {
  const frame = pageFrame(sender);
  if (!frame) return;
  const popup = popupFills.get(frame.tabId);
  if (popup && popup.deadline >= Date.now()) {
    popupFills.delete(frame.tabId);
    serially(() => fillFrame(frame, { recordId: popup.recordId })).then(popup.finish, () => popup.finish('refused'));
    return;
  }
  const site = loginTab.loginSiteOf(frame.tabId);
  if (!site || !hostBelongsToDomain(hostOf(frame.url), site)) return;
  serially(async () => {
    if (loginTab.loginSiteOf(frame.tabId) !== site) return; // another frame took it meanwhile
    const outcome = await fillFrame(frame, { site });
    if (outcome === 'filled' || outcome === 'choosing') loginTab.loginDone();
  }).catch(() => {});
}

// The user picked an account in the page (or cancelled: no record id).
export function onFillChoice(sender, recordId) {
  const frame = pageFrame(sender);
  if (!frame) return;
  const choice = choices.get(frameKey(frame));
  choices.delete(frameKey(frame));
  if (!choice || choice.deadline < Date.now() || !recordId) return;
  const item = choice.items.find((i) => i.record_id === recordId);
  if (item) serially(() => deliver(choice.frame, item, choice.site)).catch(() => {});
}

// The popup: the accounts for the page open in the tab.
export async function accountsForTab(tabId) {
  const tab = await chrome.tabs.get(tabId).catch(() => null);
  const url = tab?.url ?? '';
  const site = hostOf(url);
  if (!/^https?:/.test(url)) return { site, error: 'no-page' };
  if (!mayCarryLogins(url)) return { site, error: 'insecure' };
  if (!(await session.ready())) return { site, error: 'not-paired' };
  const items = await session.peek(originOf(url));
  return { site, items: items.map(({ display, username, record_id }) => ({ display, username, record_id })) };
}

// The popup: fill the account the user picked into the tab's login form. Resolves with the
// outcome: "filled", "no-fields", "no-page", "refused", …
export function fillTab(tabId, recordId) {
  return new Promise((resolve) => {
    const timer = setTimeout(() => finish('no-fields'), POPUP_WAIT_MS);
    function finish(outcome) {
      clearTimeout(timer);
      if (popupFills.get(tabId)?.finish === finish) popupFills.delete(tabId);
      resolve(outcome);
    }
    popupFills.set(tabId, { recordId, deadline: Date.now() + POPUP_WAIT_MS, finish });
    chrome.tabs.sendMessage(tabId, { type: Msg.ANNOUNCE }).catch(() => finish('no-page'));
  });
}

export function forgetTab(tabId) {
  loginTab.forgetTab(tabId);
  popupFills.delete(tabId);
  for (const [key, choice] of choices) if (choice.frame.tabId === tabId) choices.delete(key);
}
