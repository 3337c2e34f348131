// Talvane's service worker: keeps the connection to the desktop program and routes what pages,
// the popup and the options page ask. Every listener is registered at the top level, so that the
// browser can wake the worker for any of them.
import './lib/extension_messages.js';
import * as capture from './background/capture.js';
import * as fill from './background/fill.js';
import * as newPassword from './background/new_password.js';
import { startSession, takeOfferedKeys } from './background/session.js';
import { ensureOpen, reconnectNow } from './background/socket.js';
import { currentStatus } from './background/status.js';
import { Action } from './lib/engine_actions.js';

const { Msg } = globalThis.talvane;

const OWN_PAGES = chrome.runtime.getURL('');
const RECONNECT_ALARM = 'talvane-reconnect';

startSession((message) => {
  if (message.action === Action.LOGIN) fill.onEngineLogin(message);
});

// Earlier versions kept the pairing in local storage, within reach of content scripts: such a
// copy is not trusted and does not stay. The extension pairs again by claim or blob.
chrome.storage.local.remove('pairing').catch(() => {});

function connect() {
  ensureOpen().catch(() => {});
}

// Messages from the content scripts of web pages.
function fromPage(message, sender) {
  switch (message.type) {
    case Msg.LOGIN_FORM:
      fill.onLoginForm(sender);
      break;
    case Msg.FILL_CHOICE:
      fill.onFillChoice(sender, typeof message.record_id === 'string' ? message.record_id : null);
      break;
    case Msg.CAPTURE:
      capture.onSubmitted(sender, message);
      break;
    case Msg.CAPTURE_CANDIDATE:
      capture.onCandidate(sender, message);
      break;
    case Msg.CAPTURE_NAVIGATED:
      capture.onPageLeaving(sender);
      break;
    case Msg.REVIEW_ANSWER:
      capture.onReviewAnswer(sender, message);
      break;
    case Msg.NEW_PASSWORD_FORM:
      newPassword.onNewPasswordForm(sender);
      break;
    default:
      break;
  }
}

// Messages from the popup and the options page; true when the answer comes later.
function fromOwnPage(message, sendResponse) {
  switch (message.type) {
    case Msg.STATUS:
      connect();
      sendResponse(currentStatus());
      return false;
    case Msg.PAIRING_UPDATED:
      reconnectNow().catch(() => {});
      return false;
    case Msg.TAKE_NEW_KEYS:
      takeOfferedKeys().catch(() => {});
      return false;
    case Msg.ACCOUNTS:
      fill.accountsForTab(message.tabId).then(sendResponse, () => sendResponse({ error: 'refused' }));
      return true;
    case Msg.FILL_TAB:
      fill.fillTab(message.tabId, String(message.record_id ?? '')).then(sendResponse, () => sendResponse('refused'));
      return true;
    case Msg.GENERATE_TAB:
      newPassword.generateForTab(message.tabId).then(sendResponse, () => sendResponse('no-page'));
      return true;
    default:
      return false;
  }
}

chrome.runtime.onMessage.addListener((message, sender, sendResponse) => {
  if (sender.id !== chrome.runtime.id || typeof message?.type !== 'string') return false;
  if (sender.tab && /^https?:/.test(sender.url ?? '')) {
    connect();
    fromPage(message, sender);
    return false;
  }
  if ((sender.url ?? '').startsWith(OWN_PAGES)) return fromOwnPage(message, sendResponse);
  return false;
});

chrome.tabs.onCreated.addListener((tab) => fill.onTabCreated(tab));

chrome.tabs.onUpdated.addListener((tabId, change) => {
  if (change.url !== undefined) fill.onTabOpened(tabId, change.url).catch(() => {});
  if (change.url !== undefined || change.status === 'loading') capture.onNavigated(tabId);
  if (change.status === 'complete') capture.onPageLoaded(tabId);
});

chrome.tabs.onRemoved.addListener((tabId) => {
  fill.forgetTab(tabId);
  capture.forgetTab(tabId);
});

// The worker stops when nothing happens for a while (the desktop program not running, say):
// the alarm wakes it to try again, and browser start-up wakes it at once.
chrome.alarms.onAlarm.addListener(connect);
chrome.runtime.onStartup.addListener(connect);
chrome.runtime.onInstalled.addListener(connect);
chrome.alarms.get(RECONNECT_ALARM).then((alarm) => {
  if (!alarm) chrome.alarms.create(RECONNECT_ALARM, { periodInMinutes: 0.5 });
});

connect();
