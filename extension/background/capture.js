// Reporting the logins the user types ("save"), and the in-page reviews: the one the engine asks
// for when the user wants to confirm captures, and the one the extension itself asks for before a
// captured password replaces a saved one, whatever that setting. A review shows in the tab's page
// once it is on the login's site, and only the user's yes sends the login ("save_confirmed").
// Only the page the user is on reports, and never a public page over plain http, where anyone on
// the way could have written the page's script.
import '../lib/extension_messages.js';
import { sha256Hex } from '../lib/digest.js';
import { hostBelongsToDomain, hostOf, loginUrlOf, mayCarryLogins } from '../lib/site.js';
import { pageFrame } from './frames.js';
import { passwordChangeSite } from './saved_password.js';
import * as session from './session.js';

const CANDIDATE_MS = 10_000;
const REVIEW_MS = 120_000;
const RETRY_MS = 1_000;
// The same login reported again at once (a double click, a page that submits twice) counts once.
const REPEAT_MS = 5_000;

const candidates = new Map(); // tab id -> {url, login, deadline}
const reviews = new Map(); // tab id -> {id, kind: 'save' | 'update', capture, site, deadline, shown}
const lastReported = new Map(); // tab id -> {digest, at}
let reviewSeq = 0;
const { Msg } = globalThis.talvane;

async function isRepeat(tabId, capture) {
  const digest = await sha256Hex(JSON.stringify([capture.domain, capture.username, capture.password]));
  const last = lastReported.get(tabId);
  lastReported.set(tabId, { digest, at: Date.now() });
  return last !== undefined && last.digest === digest && Date.now() - last.at < REPEAT_MS;
}

async function showReview(tabId) {
  const review = reviews.get(tabId);
  if (!review || review.shown) return;
  if (review.deadline < Date.now()) {
    reviews.delete(tabId);
    return;
  }
  const tab = await chrome.tabs.get(tabId).catch(() => null);
  if (!tab) {
    reviews.delete(tabId);
    return;
  }
  // Wait for a loaded page of the login's own site: the review names the account.
  if (tab.status !== 'complete' || !hostBelongsToDomain(hostOf(tab.url ?? ''), review.site)) return;
  review.shown = true;
  const { id, kind, site, capture } = review;
  const answer = await chrome.tabs.sendMessage(tabId,
    { type: Msg.REVIEW, id, kind, domain: site, username: capture.username }, { frameId: 0 }).catch(() => null);
  if (!answer?.shown) {
    // The page's script was not ready yet: try again shortly.
    review.shown = false;
    setTimeout(() => showReview(tabId).catch(() => {}), RETRY_MS);
  }
}

async function report(tabId, url, login) {
  if (!login?.password) return;
  const capture = { domain: hostOf(url), username: String(login.username ?? ''),
    password: String(login.password), login_url: loginUrlOf(url) };
  if (!capture.domain || (await isRepeat(tabId, capture))) return;
  if (!(await session.ready())) return;
  const changedOn = await passwordChangeSite(capture);
  if (changedOn) {
    await offerReview(tabId, 'update', capture, changedOn);
    return;
  }
  const review = await session.reportCapture(capture);
  if (!review) return;
  const domain = String(review.domain ?? '');
  await offerReview(tabId, 'save', { domain, username: String(review.username ?? ''),
    password: String(review.password ?? ''), login_url: String(review.login_url ?? '') }, domain);
}

async function offerReview(tabId, kind, capture, site) {
  reviews.set(tabId, { id: ++reviewSeq, kind, capture, site, deadline: Date.now() + REVIEW_MS, shown: false });
  await showReview(tabId);
}

// The frame that sent a capture, when its logins may be taken.
function capturingFrame(sender) {
  const frame = pageFrame(sender);
  return frame && mayCarryLogins(frame.url) ? frame : null;
}

// The user submitted a form with a password they typed.
export function onSubmitted(sender, login) {
  const frame = capturingFrame(sender);
  if (!frame) return;
  candidates.delete(frame.tabId);
  report(frame.tabId, frame.url, login).catch(() => {});
}

// The user clicked a sign-in button with a password typed: reported if the page navigates next.
export function onCandidate(sender, login) {
  const frame = capturingFrame(sender);
  if (!frame) return;
  candidates.set(frame.tabId, { url: frame.url, login, deadline: Date.now() + CANDIDATE_MS });
}

// The page of a frame that may capture is going away.
export function onPageLeaving(sender) {
  const frame = capturingFrame(sender);
  if (frame) onNavigated(frame.tabId);
}

// The tab navigated (or its page is going away).
export function onNavigated(tabId) {
  const candidate = candidates.get(tabId);
  const review = reviews.get(tabId);
  if (review) review.shown = false; // the page that showed it is gone
  if (!candidate) return;
  candidates.delete(tabId);
  if (candidate.deadline >= Date.now()) report(tabId, candidate.url, candidate.login).catch(() => {});
}

export function onPageLoaded(tabId) {
  showReview(tabId).catch(() => {});
}

export function onReviewAnswer(sender, { id, save }) {
  const tabId = sender.tab?.id;
  const review = reviews.get(tabId);
  if (!review || review.id !== id || sender.frameId !== 0) return;
  reviews.delete(tabId);
  if (save === true) session.sendConfirmedCapture(review.capture).catch(() => {});
}

export function forgetTab(tabId) {
  candidates.delete(tabId);
  reviews.delete(tabId);
  lastReported.delete(tabId);
}
