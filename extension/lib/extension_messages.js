// The messages the parts of the extension send each other, named once. A classic script for
// the content scripts (sharing `globalThis.talvane`) that the service worker and the extension's
// pages import for its effect.
'use strict';
(() => {
  (globalThis.talvane ??= {}).Msg = Object.freeze({
    // content script -> service worker
    LOGIN_FORM: 'login-form',
    FILL_CHOICE: 'fill-choice',
    CAPTURE: 'capture',
    CAPTURE_CANDIDATE: 'capture-candidate',
    CAPTURE_NAVIGATED: 'capture-navigated',
    REVIEW_ANSWER: 'review-answer',
    NEW_PASSWORD_FORM: 'new-password-form',
    // service worker -> content script
    ANNOUNCE: 'announce',
    CHOOSE: 'choose',
    FILL: 'fill',
    REVIEW: 'review',
    FIND_NEW_PASSWORD_FIELDS: 'find-new-password-fields',
    FILL_NEW_PASSWORD: 'fill-new-password',
    // popup and options page -> service worker
    STATUS: 'status',
    PAIRING_UPDATED: 'pairing-updated',
    TAKE_NEW_KEYS: 'take-new-keys',
    ACCOUNTS: 'accounts',
    FILL_TAB: 'fill-tab',
    GENERATE_TAB: 'generate-tab',
  });
})();
