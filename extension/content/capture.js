// Reports the logins the user signs in with, and only what the user did counts: a form submitted
// by their click on its submit control or their Enter in one of its fields is reported at once;
// a sign-in the page runs by script (no form submission) is reported as a candidate after their
// click or Enter, which the extension takes only if the page then navigates. The values are those
// the user gave (user_values.js). A page's script can submit a form (requestSubmit and a scripted
// click fire trusted submit events too) and set values, but neither makes a capture.
'use strict';
(() => {
  const talvane = (globalThis.talvane ??= {});
  const { Msg } = talvane;
  const CANDIDATE_MS = 10_000;
  // How soon after the user's click or Enter the form's submission must come: the browser submits
  // within the same input event, a page that checks the form first a little later.
  const GESTURE_MS = 1_000;
  const CONTROLS = 'button, input[type=submit], input[type=button], input[type=image], [role=button], a';
  let candidateAt = 0;
  let gesture = null; // {form, at}: the form the user last asked to submit

  function send(message) {
    chrome.runtime.sendMessage(message).catch(() => {});
  }

  function inputsOf(form) {
    return Array.from(form.elements).filter((e) => e instanceof HTMLInputElement);
  }

  const formOf = (element) => element.form ?? element.closest('form');

  // The fields that belong with `element`: its form's, or the fields outside any form.
  function groupOf(element) {
    const form = formOf(element);
    if (form) return inputsOf(form);
    return talvane.fields.fieldGroups().find((group) => !group[0].form) ?? [];
  }

  const isSubmitButton = (control) =>
    (control instanceof HTMLButtonElement || control instanceof HTMLInputElement) &&
    (control.type === 'submit' || control.type === 'image');

  // Whether clicking `control` asks to sign in with its form: a submit button of the form, or,
  // for a form that has none and signs in by script, any of its buttons.
  function submitsForm(control, form) {
    if (isSubmitButton(control)) return true;
    return !Array.from(form.elements).some(isSubmitButton) && !(control instanceof HTMLAnchorElement);
  }

  function userAsked(element) {
    const form = formOf(element);
    if (form) gesture = { form, at: performance.now() };
    const login = talvane.fields.typedLogin(groupOf(element));
    if (!login) return;
    candidateAt = Date.now();
    send({ type: Msg.CAPTURE_CANDIDATE, ...login });
  }

  function onSubmit(event) {
    const form = event.target;
    if (!event.isTrusted || !(form instanceof HTMLFormElement)) return;
    if (gesture?.form !== form || performance.now() - gesture.at > GESTURE_MS) return;
    gesture = null;
    const login = talvane.fields.typedLogin(inputsOf(form));
    if (login) send({ type: Msg.CAPTURE, ...login });
  }

  function onClick(event) {
    if (!event.isTrusted || !(event.target instanceof Element)) return;
    const control = event.target.closest(CONTROLS);
    if (!control) return;
    const form = formOf(control);
    if (!form || submitsForm(control, form)) userAsked(control);
  }

  function onKeydown(event) {
    if (event.isTrusted && event.key === 'Enter' && event.target instanceof HTMLInputElement) {
      userAsked(event.target);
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
