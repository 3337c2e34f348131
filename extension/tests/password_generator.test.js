import assert from 'node:assert/strict';
import test from 'node:test';

import {
  ACCEPTED_BYTES, ALPHABET, CHARACTER_CLASSES, DEFAULT_LENGTH, generatePassword,
} from '../lib/password_generator.js';

const classesIn = (password) =>
  CHARACTER_CLASSES.filter((characters) => [...password].some((c) => characters.includes(c))).length;

// A random source that hands out the given bytes in order and fails when asked for more.
function scripted(bytes) {
  const queue = [...bytes];
  const source = (array) => {
    if (array.length > queue.length) throw new Error(`asked for ${array.length} bytes, ${queue.length} left`);
    array.set(queue.splice(0, array.length));
    return array;
  };
  source.left = () => queue.length;
  return source;
}

// The alphabet index of each character, as the byte that picks it.
const bytesOf = (text) => [...text].map((c) => ALPHABET.indexOf(c));

test('every password has its length, only characters of the alphabet and every class', () => {
  // At 4 characters nearly every whole draw lacks a class, so the redrawing is what is checked.
  for (const length of [undefined, 4, 64]) {
    for (let i = 0; i < 2_000; i++) {
      const password = generatePassword({ length });
      assert.equal(password.length, length ?? DEFAULT_LENGTH);
      assert.ok([...password].every((c) => ALPHABET.includes(c)), password);
      assert.equal(classesIn(password), CHARACTER_CLASSES.length, password);
    }
  }
  assert.equal(DEFAULT_LENGTH, 20);
  assert.throws(() => generatePassword({ length: 3 }), RangeError);
});

test('random bytes that would bias the choice and draws that lack a class are thrown away', () => {
  const size = ALPHABET.length;
  const cases = [
    // name, bytes the source gives, password
    ['bytes from the first rejected one up are skipped',
      [ACCEPTED_BYTES, ...bytesOf('A'), 255, ...bytesOf('a0'), ACCEPTED_BYTES + 1, ...bytesOf('!')], 'Aa0!'],
    ['accepted bytes above the alphabet pick by their remainder',
      [size, size + 26, size + 52, 2 * size - 1], 'Aa0~'],
    ['a draw lacking a class is drawn again whole', [...bytesOf('abc!'), ...bytesOf('Zz9?')], 'Zz9?'],
  ];
  for (const [name, bytes, expected] of cases) {
    const source = scripted(bytes);
    assert.equal(generatePassword({ length: 4, getRandomValues: source }), expected, name);
    assert.equal(source.left(), 0, name);
  }
});

// The chance that one given position of a password holds one given character of the class at
// `classAt` in CHARACTER_CLASSES. A password is uniform over the strings of the alphabet that hold every
// class; by inclusion and exclusion over the set S of classes a string leaves out,
//   P(all classes) = sum over S of (-1)^|S| ((m - w(S)) / m)^L
//   P(the position holds x, all classes) = sum over S without x's class of
//                                          (-1)^|S| (1 / m) ((m - w(S)) / m)^(L - 1)
// with m the alphabet's size, w(S) the characters of the classes in S and L the length.
function characterChance(classAt, length) {
  const m = ALPHABET.length;
  const sizes = CHARACTER_CLASSES.map((characters) => characters.length);
  let valid = 0;
  let holding = 0;
  for (let subset = 0; subset < 1 << sizes.length; subset++) {
    const members = sizes.filter((_, i) => subset & (1 << i));
    const sign = members.length % 2 ? -1 : 1;
    const rest = (m - members.reduce((a, b) => a + b, 0)) / m;
    valid += sign * rest ** length;
    if (!(subset & (1 << classAt))) holding += (sign / m) * rest ** (length - 1);
  }
  return holding / valid;
}

test('characters are spread as a uniform choice among passwords holding every class', () => {
  // Password j gives its character at position j mod 20: the passwords are independent and every
  // position has the same spread, so the counts follow a multinomial law over the 90 characters,
  // about 1,000 expected of each.
  const passwords = 90_000;
  const counts = new Map([...ALPHABET].map((c) => [c, 0]));
  for (let j = 0; j < passwords; j++) {
    const c = generatePassword()[j % DEFAULT_LENGTH];
    counts.set(c, counts.get(c) + 1);
  }
  let chiSquare = 0;
  CHARACTER_CLASSES.forEach((characters, classAt) => {
    const expected = passwords * characterChance(classAt, DEFAULT_LENGTH);
    for (const c of characters) chiSquare += (counts.get(c) - expected) ** 2 / expected;
  });
  // With the 90 chances given in advance the statistic follows the chi-square law with
  // 90 - 1 = 89 degrees of freedom. 193.6 is where that law leaves less than 1e-9 above it: the
  // x with Q(89/2, x/2) = 1e-9, Q the regularized upper incomplete gamma function (computed to
  // 193.577 by its power series in 60-digit decimals and bisection, checked against its continued
  // fraction). A fair generator fails this test once in more than a billion runs; bytes taken
  // modulo 90 without rejection, or a class tied to a position, give a statistic in the
  // hundreds or thousands.
  assert.ok(chiSquare < 193.6, `chi-square ${chiSquare.toFixed(1)} over 89 degrees of freedom`);
});
