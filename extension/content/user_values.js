// Which values in the page's fields the user gave: typed, pasted or filled in by the browser (all
// of which arrive as trusted "input" events), or filled in by this extension when the user asked.
// A value that a page's script set, also one set after the user typed, does not count: a capture
// never carries what a page wants stored. A trusted "change" event proves nothing: the browser
// fires it when the field loses focus after the user edited it, with whatever value a script has
// put there since.
'use strict';
(() => {
  const talvane = (globalThis.talvane ??= {});
  const given = new WeakMap(); // field -> the value it had after the user's last input

  function remember(event) {
    const field = event.composedPath()[0];
    if (event.isTrusted && field instanceof HTMLInputElement) given.set(field, field.value);
  }

  // The field's value while it is still the one the user gave it; empty text otherwise.
  function userValue(field) {
    return given.get(field) === field.value ? field.value : '';
  }

  // The extension filled the field with `value` at the user's request (their stored login, or a
  // new password): it counts as theirs while the field still holds it, not once a page's script
  // has changed it, in the events the fill fires or later.
  function markFilled(field, value) {
    given.set(field, value);
  }

  document.addEventListener('input', remember, true);
  talvane.userValues = { userValue, markFilled };
})();
