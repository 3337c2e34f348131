// The tab a one-click login fills: the one that is created, or navigated, to the login's site
// after the engine announced the login. Any tab of the site that was open before, one in the
// background say, is never filled by it: the user asked for a login in the tab Talvane opens,
// not in whatever page of the site happens to be around.
import { hostBelongsToDomain, hostOf, mayFill } from '../lib/site.js';

// How long an announced login waits for its tab and its login form; the engine's own window is
// shorter, so this only bounds the extension's memory of it.
const LOGIN_WAIT_MS = 30_000;

// {domain, deadline, tabId (null until found), createdSince: tab ids, openBefore: Promise of the
// ids of the site's tabs at the announcement}
let expected = null;

function live() {
  if (expected && expected.deadline < Date.now()) expected = null;
  return expected;
}

async function tabsOfSite(domain) {
  const tabs = await chrome.tabs.query({});
  return new Set(tabs.filter((t) => hostBelongsToDomain(hostOf(t.url ?? ''), domain)).map((t) => t.id));
}

// The engine announced a one-click login for `domain`; an earlier one for another site is over.
// Talvane says it again to a connection that pairs while the login waits (the browser had to be
// started for it): the tabs open before, and the tab found, stay those of the first announcement.
export function expectLogin(domain) {
  const login = live();
  if (login?.domain === domain) {
    login.deadline = Date.now() + LOGIN_WAIT_MS;
    return;
  }
  expected = { domain, deadline: Date.now() + LOGIN_WAIT_MS, tabId: null, createdSince: new Set(),
    openBefore: tabsOfSite(domain).catch(() => new Set()) };
}

export function noteCreated(tabId) {
  live()?.createdSince.add(tabId);
}

// The tab was created or navigated to `url`: true when that makes it the expected login's tab.
export async function claimTab(tabId, url) {
  const login = live();
  if (!login || login.tabId !== null || !mayFill(url, login.domain)) return false;
  if (!login.createdSince.has(tabId) && (await login.openBefore).has(tabId)) return false;
  if (live() !== login || login.tabId !== null) return false; // over, or another tab came first
  login.tabId = tabId;
  return true;
}

// The site of the login that the tab is to be filled with, or null.
export function loginSiteOf(tabId) {
  const login = live();
  return login && login.tabId === tabId ? login.domain : null;
}

// The login went to its page (or the user is choosing its account there).
export function loginDone() {
  expected = null;
}

export function forgetTab(tabId) {
  if (expected?.tabId === tabId) expected = null;
  expected?.createdSince.delete(tabId);
}
