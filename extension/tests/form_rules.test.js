import assert from 'node:assert/strict';
import test from 'node:test';

import '../content/form_rules.js';

const { fillTargets, newPasswordTargets, submittedLogin } = globalThis.talvane.formRules;

// Short descriptions of fields: "type name [autocomplete] [=value] [hidden|disabled|readonly]".
function field(shorthand) {
  const [type, name, ...rest] = shorthand.split(' ');
  const f = { type, name, id: '', autocomplete: '', visible: true, disabled: false, readOnly: false, value: '' };
  for (const part of rest) {
    if (part.startsWith('=')) f.value = part.slice(1);
    else if (part === 'hidden') f.visible = false;
    else if (part === 'disabled') f.disabled = true;
    else if (part === 'readonly') f.readOnly = true;
    else f.autocomplete = part;
  }
  return f;
}
const form = (...specs) => specs.map(field);
const typed = (shorthand, value) => ({ ...field(shorthand), value }); // a value with blanks in it

test('the fields a stored login is filled into', () => {
  const cases = [
    ['plain login', form('text user', 'password pass'), { username: 0, password: 1 }],
    ['email and password', form('email mail', 'password pw'), { username: 0, password: 1 }],
    ['search box before the form', form('search q', 'text login', 'password pw'), { username: 1, password: 2 }],
    ['named username beats a later field', form('text user', 'text remember', 'password pw'), { username: 0, password: 2 }],
    ['autocomplete username anywhere', form('text a', 'password pw', 'text b username'), { username: 2, password: 1 }],
    ['password only (second step)', form('password pw'), { username: -1, password: 0 }],
    ['hidden password is skipped', form('text user', 'password old hidden', 'password pw'), { username: 0, password: 2 }],
    ['current password preferred', form('text user', 'password a', 'password b current-password'), { username: 0, password: 2 }],
    ['a new password is not filled', form('text user', 'password a new-password', 'password b current-password'), { username: 0, password: 2 }],
    ['one-time code is not a username', form('text user', 'text otp one-time-code', 'password pw'), { username: 0, password: 2 }],
    ['sign-up form', form('text user', 'password a new-password', 'password b new-password'), null],
    ['no password field', form('text user', 'text other'), null],
    ['disabled password', form('text user', 'password pw disabled'), null],
    ['read-only username skipped', form('text fixed readonly', 'text user', 'password pw'), { username: 1, password: 2 }],
  ];
  for (const [name, fields, expected] of cases) assert.deepEqual(fillTargets(fields), expected, name);
});

test('the fields a new password is filled into', () => {
  const cases = [
    ['sign-up with confirmation', form('text user', 'password a new-password', 'password b new-password'), [1, 2]],
    ['sign-up without confirmation', form('email mail', 'password pw new-password'), [1]],
    ['marked new, unmarked confirmation', form('password a new-password', 'password b'), [0, 1]],
    ['change: current, new, confirm marked',
      form('password c current-password', 'password n new-password', 'password r new-password'), [1, 2]],
    ['change: after the marked current password', form('password c current-password', 'password n'), [1]],
    ['change: current, new, confirm unmarked', form('password c', 'password n', 'password r'), [1, 2]],
    ['names say new and confirm', form('password old_pw', 'password new_pw', 'password confirm_pw'), [1, 2]],
    ['a confirmation repeats the field before it', form('text user', 'password pw', 'password pw_again'), [1, 2]],
    ['names say current and new', form('password currentPassword', 'password newPassword'), [1]],
    ['hidden and disabled fields are left alone',
      form('password a new-password hidden', 'password b new-password', 'password c new-password disabled'), [1]],
    ['login form', form('text user', 'password pw current-password'), null],
    ['lone unmarked password', form('text user', 'password pw'), null],
    ['two unmarked passwords say nothing', form('password a', 'password b'), null],
    ['no password field', form('text user', 'text other'), null],
  ];
  for (const [name, fields, expected] of cases) assert.deepEqual(newPasswordTargets(fields), expected, name);
});

test('the login a submitted form carries', () => {
  const cases = [
    ['plain login', form('text user =ann', 'password pw =s3cret'), { username: 'ann', password: 's3cret' }],
    ['username trimmed, password kept as typed', [typed('email mail', ' ann@x.org '), typed('password pw', ' p w ')],
      { username: 'ann@x.org', password: ' p w ' }],
    ['empty password is no login', form('text user =ann', 'password pw'), null],
    ['username from autocomplete', form('text nick =bob', 'text login username =ann', 'password pw =x'), { username: 'ann', password: 'x' }],
    ['empty username', form('password pw =x'), { username: '', password: 'x' }],
    ['sign-up with confirmation', form('text user =ann', 'password a =n1', 'password b =n1'), { username: 'ann', password: 'n1' }],
    ['change of password', form('text user =ann', 'password old =o', 'password new =n'), { username: 'ann', password: 'n' }],
    ['current, new, confirm', form('text user =ann', 'password c =o', 'password n =n', 'password r =n'), { username: 'ann', password: 'n' }],
    ['marked new password', form('text user =ann', 'password c current-password =o', 'password n new-password =n'), { username: 'ann', password: 'n' }],
    ['search text is not a username', form('search q =shoes', 'password pw =x'), { username: '', password: 'x' }],
    ['disabled field ignored', form('text user =ann', 'text other =zed disabled', 'password pw =x'), { username: 'ann', password: 'x' }],
  ];
  for (const [name, fields, expected] of cases) assert.deepEqual(submittedLogin(fields), expected, name);
});
