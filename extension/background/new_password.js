// "Generate password" in the popup: a new password made here is filled into the sign-up or
// change-of-password form of the tab the popup acts on, into the new password and its
// confirmation. The tab's frames are asked which of them has such fields; the first that says so
// in a message of its own (the browser names the sender, so a frame cannot pass for another)
// gets the password, and only when it is the top frame or a frame of the top page's own origin,
// on a page that may carry logins. Nothing goes to the engine here: when the user submits the
// form, the capture saves the password like one they typed, so the extension makes one only
// while it can save it.
import '../lib/extension_messages.js';
import { generatePassword } from '../lib/password_generator.js';
import { mayCarryLogins } from '../lib/site.js';
import { pageFrame } from './frames.js';
import * as session from './session.js';

// How long the popup's request waits for a frame that said it has the fields to name itself.
const WAIT_MS = 5_000;
const NO_FIELDS = 'no-new-password-field';

const waiting = new Map(); // tab id -> take(frame): the popup's request for that tab
const { Msg } = globalThis.talvane;

async function fillFrame(frame) {
  const message = { type: Msg.FILL_NEW_PASSWORD, origin: frame.origin, password: generatePassword() };
  // The message holds the only reference to the password, which goes with it.
  const answer = await chrome.tabs.sendMessage(frame.tabId, message,
    { frameId: frame.frameId, documentId: frame.documentId }).catch(() => null);
  return answer?.filled ? 'filled' : NO_FIELDS;
}

// The popup: make a new password and fill it into the tab's new-password fields. Resolves with
// the outcome: "filled", "no-new-password-field", "no-page", "insecure" or "not-paired".
export async function generateForTab(tabId) {
  const tab = await chrome.tabs.get(tabId).catch(() => null);
  const url = tab?.url ?? '';
  if (!/^https?:/.test(url)) return 'no-page';
  if (!mayCarryLogins(url)) return 'insecure';
  if (!(await session.ready())) return 'not-paired';
  return new Promise((resolve) => {
    const timer = setTimeout(giveUp, WAIT_MS);
    // Whether this request was still waiting: it stops, and a later request for the tab takes over.
    function stopWaiting() {
      if (waiting.get(tabId) !== take) return false;
      waiting.delete(tabId);
      clearTimeout(timer);
      return true;
    }
    function giveUp() {
      if (stopWaiting()) resolve(NO_FIELDS);
    }
    function take(frame) {
      if (stopWaiting()) resolve(fillFrame(frame).catch(() => NO_FIELDS));
    }
    waiting.set(tabId, take);
    chrome.tabs.sendMessage(tabId, { type: Msg.FIND_NEW_PASSWORD_FIELDS })
      .then((answer) => {
        if (!answer?.found) giveUp();
      }, giveUp);
  });
}

// A frame says it has fields for a new password.
export function onNewPasswordForm(sender) {
  const frame = pageFrame(sender);
  if (frame && mayCarryLogins(frame.url)) waiting.get(frame.tabId)?.(frame);
}
