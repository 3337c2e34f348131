// The content script's link to the extension: tells it when this frame holds a login form, and
// carries out what it asks: show the account choice, fill the login, show a capture review, fill
// a new password into a sign-up or change-of-password form.
'use strict';
(() => {
  const { fields, overlay, Msg } = globalThis.talvane;
  let announced = false;

  function announce() {
    // The cheap test first: most pages have no password field at all.
    if (!document.querySelector('input[type=password]') || !fields.findLoginFields()) return false;
    announced = true;
    chrome.runtime.sendMessage({ type: Msg.LOGIN_FORM }).catch(() => {});
    return true;
  }

  // A frame fills only for its own origin, and only when every frame around it has that origin
  // too: a login never lands in a frame that another site embeds.
  function sameOriginAllTheWay(origin) {
    if (location.origin !== origin) return false;
    return Array.from(location.ancestorOrigins ?? []).every((o) => o === origin);
  }

  async function choose({ domain, items }) {
    const recordId = await overlay.chooseAccount(domain, items);
    chrome.runtime.sendMessage({ type: Msg.FILL_CHOICE, record_id: recordId }).catch(() => {});
  }

  // A review that another panel replaced was not answered: the extension may have asked for the
  // same review twice (its request crossing the page's loading), and the panel shown last is the
  // one the user answers.
  async function review({ id, kind, domain, username }) {
    const confirm = kind === 'update' ? overlay.confirmUpdate : overlay.confirmSave;
    const save = await confirm(domain, username);
    if (save !== null) chrome.runtime.sendMessage({ type: Msg.REVIEW_ANSWER, id, save }).catch(() => {});
  }

  function fill({ origin, username, password }) {
    if (!sameOriginAllTheWay(origin)) return false;
    const found = fields.findLoginFields();
    if (!found) return false;
    fields.fillLogin(found, username, password);
    return true;
  }

  // The popup asks which frames of the tab have fields for a new password: such a frame, when
  // every frame around it has its origin, says so in a message of its own, in which the browser
  // names the frame, and answers so that the extension knows one did.
  function offerNewPasswordFields() {
    if (!sameOriginAllTheWay(location.origin) || !fields.findNewPasswordFields()) return false;
    chrome.runtime.sendMessage({ type: Msg.NEW_PASSWORD_FORM }).catch(() => {});
    return true;
  }

  function fillNewPassword({ origin, password }) {
    if (!sameOriginAllTheWay(origin)) return false;
    const found = fields.findNewPasswordFields();
    if (!found) return false;
    fields.fillNewPassword(found, password);
    return true;
  }

  // Requests are answered at once, so the extension knows this frame has them.
  chrome.runtime.onMessage.addListener((message, sender, sendResponse) => {
    if (sender.id !== chrome.runtime.id || sender.tab) return false;
    switch (message?.type) {
      case Msg.ANNOUNCE:
        sendResponse({ announced: announce() });
        break;
      case Msg.CHOOSE:
        choose(message);
        sendResponse({ shown: true });
        break;
      case Msg.REVIEW:
        if (window !== window.top) return false;
        review(message);
        sendResponse({ shown: true });
        break;
      case Msg.FILL:
        sendResponse({ filled: fill(message) });
        break;
      case Msg.FIND_NEW_PASSWORD_FIELDS:
        // Only frames that have such fields answer: when none does, the extension hears so at once.
        if (!offerNewPasswordFields()) return false;
        sendResponse({ found: true });
        break;
      case Msg.FILL_NEW_PASSWORD:
        sendResponse({ filled: fillNewPassword(message) });
        break;
      default:
        return false;
    }
    return false;
  });

  // Login forms that a page builds after loading count as well; the first one is announced.
  if (!announce()) {
    let pending = null;
    const observer = new MutationObserver(() => {
      if (pending || announced) return;
      pending = setTimeout(() => {
        pending = null;
        if (announce()) observer.disconnect();
      }, 250);
    });
    observer.observe(document.documentElement, { childList: true, subtree: true, attributes: true,
      attributeFilter: ['type', 'style', 'class', 'hidden'] });
  }
})();
