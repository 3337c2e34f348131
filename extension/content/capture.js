// Reports the logins the user types: at once when a form with a typed password is submitted,
// and for script-driven sign-ins (a click on the button, no form submission) as a candidate that
// the extension reports only if the page then navigates.
'use strict';
(() => {
  const talvane = (globalThis.talvane ??= {});
  const { Msg } = talvane;
  const CANDIDATE_MS = 10_000;
  let candidateAt = 0;

  function send(message) {
    chrome.runtime.sendMessage(message).catch(() => {});
  }

  function inputsOf(form) {
    return Array.from(form.elements).filter((e) => e instanceof HTMLInputElement);
  }

  // The fields that belong with `element`: its form's, or the fields outside any form.
  function groupOf(element) {
    const form = element.form ?? element.closest('form');
    if (form) return inputsOf(form);
    return talvane.fields.fieldGroups().find((group) => !group[0].form) ?? [];
  }

  function onSubmit(event) {
    if (!(event.target instanceof HTMLFormElement)) return;
    const login = talvane.fields.typedLogin(inputsOf(event.target));
    if (login) send({ type: Msg.CAPTURE, ...login });
  }

  function reportCandidate(element) {
    const login = talvane.fields.typedLogin(groupOf(element));
    if (!login) return;
    candidateAt = Date.now();
    send({ type: Msg.CAPTURE_CANDIDATE, ...login });
  }

  function onClick(event) {
    if (!event.isTrusted || !(event.target instanceof Element)) return;
    const control = event.target.closest(
      'button, input[type=submit], input[type=button], input[type=image], [role=button], a');
    if (control) reportCandidate(control);
  }

  function onKeydown(event) {
    if (event.isTrusted && event.key === 'Enter' && event.target instanceof HTMLInputElement) {
      reportCandidate(event.target);
    }
  }

  // The page is going away soon after a sign-in click: that was the navigation that completes
  // the candidate (the extension also sees navigations of the tab itself).
  function onPagehide() {
    if (candidateAt && Date.now() - candidateAt < CANDIDATE_MS) send({ type: Msg.CAPTURE_NAVIGATED });
  }

  document.addEventListener('submit', onSubmit, true);
  document.addEventListener('click', onClick, true);
  document.addEventListener('keydown', onKeydown, true);
  window.addEventListener('pagehide', onPagehide, true);
})();
