// The page's input fields as the form rules see them, and filling them the way typing does.
'use strict';
(() => {
  const talvane = (globalThis.talvane ??= {});

  function isVisible(input) {
    if (input.type === 'hidden') return false;
    const box = input.getBoundingClientRect();
    if (box.width < 1 || box.height < 1) return false;
    return input.checkVisibility ? input.checkVisibility({ checkOpacity: true, checkVisibilityCSS: true }) : true;
  }

  function describe(input, value = input.value) {
    return {
      type: input.type,
      name: input.name,
      id: input.id,
      autocomplete: input.getAttribute('autocomplete') ?? '',
      visible: isVisible(input),
      disabled: input.disabled,
      readOnly: input.readOnly,
      value,
    };
  }

  // The page's input fields in groups: one per form, and one for the fields outside any form
  // (script-driven login pages often have no form element).
  function fieldGroups(root = document) {
    const groups = new Map();
    for (const input of root.querySelectorAll('input')) {
      const key = input.form ?? null;
      if (!groups.has(key)) groups.set(key, []);
      groups.get(key).push(input);
    }
    return [...groups.values()];
  }

  // The first group's fields and what `rule` picks of them (its answer for their descriptions),
  // for the first group the rule picks anything of; null when it picks nothing anywhere.
  function firstPicked(rule, root) {
    for (const inputs of fieldGroups(root)) {
      const picked = rule(inputs.map(describe));
      if (picked) return { inputs, picked };
    }
    return null;
  }

  // The first group that holds a login form, as {username, password} elements (username may be
  // null), or null.
  function findLoginFields(root = document) {
    const found = firstPicked(talvane.formRules.fillTargets, root);
    if (!found) return null;
    const { inputs, picked } = found;
    return { username: picked.username >= 0 ? inputs[picked.username] : null, password: inputs[picked.password] };
  }

  // The fields of the first sign-up or change-of-password form that a new password goes into
  // (the new password and its confirmation), or null.
  function findNewPasswordFields(root = document) {
    const found = firstPicked(talvane.formRules.newPasswordTargets, root);
    return found && found.picked.map((i) => found.inputs[i]);
  }

  // Sets a field's value and fires what typing into it fires, so that the page's own scripts
  // (frameworks that track the value through events among them) see the value. The value is the
  // user's own (a login of theirs, or a new password made at their request): submitting it counts
  // as theirs.
  function typeInto(input, value) {
    input.focus();
    input.value = value;
    input.dispatchEvent(new InputEvent('input', { bubbles: true, composed: true, inputType: 'insertReplacementText' }));
    input.dispatchEvent(new Event('change', { bubbles: true }));
    talvane.userValues.markFilled(input, value);
  }

  function fillLogin(fields, username, password) {
    if (fields.username && username) typeInto(fields.username, username);
    typeInto(fields.password, password);
  }

  function fillNewPassword(inputs, password) {
    for (const input of inputs) typeInto(input, password);
  }

  // The login the user gave in the fields of `inputs`, or null: values that the page's scripts
  // set count as empty.
  function typedLogin(inputs) {
    const { userValue } = talvane.userValues;
    return talvane.formRules.submittedLogin(inputs.map((input) => describe(input, userValue(input))));
  }

  talvane.fields = { findLoginFields, fillLogin, findNewPasswordFields, fillNewPassword, typedLogin, fieldGroups };
})();
