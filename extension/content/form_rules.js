// Which fields of a form are the login, and which take a new password: pure rules over plain
// descriptions of input fields ({type, name, id, autocomplete, visible, disabled, readOnly,
// value}), so they can be checked without a page. A content script (a classic script sharing
// `globalThis.talvane` with the others of this extension) and importable as it stands.
'use strict';
(() => {
  const TEXT_TYPES = new Set(['text', 'email', 'tel', '']);
  const SEARCH_HINT = /search|query|^q$|^s$/i;
  const USERNAME_HINT = /user|login|email|e-mail|account|ident|name|mail/i;

  const tokens = (field) => String(field.autocomplete ?? '').toLowerCase().split(/\s+/);
  const typeOf = (field) => String(field.type ?? '').toLowerCase();
  const isPassword = (field) => typeOf(field) === 'password';
  const usable = (field) => field.visible !== false && !field.disabled && !field.readOnly;
  const hintOf = (field) => `${field.name ?? ''} ${field.id ?? ''}`;

  function isUsernameLike(field) {
    if (tokens(field).includes('username')) return true;
    if (!TEXT_TYPES.has(typeOf(field)) || tokens(field).includes('one-time-code')) return false;
    return !SEARCH_HINT.test(hintOf(field));
  }

  // The field a username belongs in: one marked autocomplete="username", else the last
  // username-like field before the password, preferring one whose name says so.
  function usernameIndex(fields, passwordAt, accept) {
    const marked = fields.findIndex((f) => accept(f) && tokens(f).includes('username'));
    if (marked >= 0) return marked;
    let fallback = -1;
    for (let i = passwordAt - 1; i >= 0; i--) {
      const f = fields[i];
      if (!accept(f) || isPassword(f) || !isUsernameLike(f)) continue;
      if (USERNAME_HINT.test(hintOf(f)) || typeOf(f) === 'email') return i;
      if (fallback < 0) fallback = i;
    }
    return fallback;
  }

  // {username, password} indices of the fields to fill in a group of fields (one form), or
  // null when it holds no password field a stored login belongs in. A form whose only password
  // fields ask for a new password (sign-up, change of password) is not a login form.
  function fillTargets(fields) {
    const candidates = fields.map((f, i) => i).filter((i) => isPassword(fields[i]) && usable(fields[i]));
    const current = candidates.find((i) => tokens(fields[i]).includes('current-password'));
    const password = current ?? candidates.find((i) => !tokens(fields[i]).includes('new-password'));
    if (password === undefined) return null;
    return { username: usernameIndex(fields, password, usable), password };
  }

  // Names of password fields that ask for the current password, for a new one, or to repeat the
  // new one, on forms that do not say so with autocomplete.
  const CURRENT_HINT = /current|old|existing/i;
  const NEW_HINT = /new/i;
  const CONFIRM_HINT = /confirm|repeat|retype|again|verif/i;

  const asksCurrent = (f) => tokens(f).includes('current-password') ||
    (!tokens(f).includes('new-password') && CURRENT_HINT.test(hintOf(f)));
  const asksNew = (f) => tokens(f).includes('new-password') || (!asksCurrent(f) && NEW_HINT.test(hintOf(f)));
  const confirms = (f) => !asksCurrent(f) && CONFIRM_HINT.test(hintOf(f));

  // Where among the usable password fields (`candidates`, indices into `fields`) the new password
  // starts, or -1: at the first field that asks for a new password or repeats it (a repeat
  // that comes first repeats the field before it); else after the field that asks for the
  // current password; else, of three, at the second (current, new, confirmation), the way a
  // submitted form is read. A lone password field, or two that do not say what they ask, are a
  // login.
  function newPasswordStart(fields, candidates) {
    const first = candidates.findIndex((i) => asksNew(fields[i]) || confirms(fields[i]));
    if (first >= 0) {
      const repeatsEarlier = first > 0 && !asksNew(fields[candidates[first]]) &&
        !asksCurrent(fields[candidates[first - 1]]);
      return repeatsEarlier ? first - 1 : first;
    }
    const current = candidates.findLastIndex((i) => asksCurrent(fields[i]));
    if (current >= 0) return current + 1;
    return candidates.length === 3 ? 1 : -1;
  }

  // Indices of the fields of a group (one form) that a new password goes into, the new password
  // and its confirmation, or null when the group is no sign-up or change-of-password form.
  function newPasswordTargets(fields) {
    const candidates = fields.map((f, i) => i).filter((i) => isPassword(fields[i]) && usable(fields[i]));
    const from = newPasswordStart(fields, candidates);
    const targets = from < 0 ? [] : candidates.slice(from).filter((i) => !asksCurrent(fields[i]));
    return targets.length > 0 ? targets : null;
  }

  // The login that a submitted group of fields carries, {username, password}, or null when no
  // password was typed. Of several passwords the new one counts: one marked "new-password",
  // the second of current/new(/confirm), or the one typed twice on a sign-up form.
  function submittedLogin(fields) {
    const typed = fields.filter((f) => isPassword(f) && !f.disabled && f.value);
    if (typed.length === 0) return null;
    const marked = typed.find((f) => tokens(f).includes('new-password'));
    let password;
    if (marked) password = marked;
    else if (typed.length >= 3) password = typed[1];
    else if (typed.length === 2) password = typed[0].value === typed[1].value ? typed[0] : typed[1];
    else password = typed[0];
    const hasValue = (f) => !f.disabled && String(f.value ?? '').trim() !== '';
    const firstPassword = fields.indexOf(typed[0]);
    const at = usernameIndex(fields, firstPassword, hasValue);
    const username = at >= 0 ? String(fields[at].value).trim() : '';
    return { username, password: String(password.value) };
  }

  const rules = { fillTargets, newPasswordTargets, submittedLogin, isUsernameLike };
  (globalThis.talvane ??= {}).formRules = rules;
})();
