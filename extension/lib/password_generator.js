// New passwords for sign-up and change-of-password forms: upper-case letters, lower-case letters,
// digits and symbols, at least one of each, 20 characters unless asked otherwise.
//
// The symbols are the printable ASCII ones that sites take without trouble. Left out are the
// space (trimmed or refused by many forms), the quotes " ' ` and the backslash, which sites,
// shells and data formats escape or strip, so that a password could be stored other than typed.

export const CHARACTER_CLASSES = Object.freeze([
  'ABCDEFGHIJKLMNOPQRSTUVWXYZ',
  'abcdefghijklmnopqrstuvwxyz',
  '0123456789',
  '!#$%&()*+,-./:;<=>?@[]^_{|}~',
]);
export const ALPHABET = CHARACTER_CLASSES.join('');
export const DEFAULT_LENGTH = 20;

// A random byte below ACCEPTED_BYTES picks the character at (byte mod alphabet size): ACCEPTED_BYTES
// is the largest multiple of the alphabet's size that a byte can hold, so every character has
// the same number of bytes that pick it. Bytes from ACCEPTED_BYTES up are thrown away and drawn
// again (taking them modulo the size would favour the first characters of the alphabet).
export const ACCEPTED_BYTES = 256 - (256 % ALPHABET.length);

const systemRandom = (bytes) => crypto.getRandomValues(bytes);

// `count` characters of the alphabet, each drawn uniformly and on its own, as alphabet indices.
// Asks the random source for exactly as many bytes as characters are still missing.
function drawIndices(count, getRandomValues) {
  const indices = new Uint8Array(count);
  let drawn = 0;
  while (drawn < count) {
    const bytes = new Uint8Array(count - drawn);
    getRandomValues(bytes);
    for (const byte of bytes) {
      if (byte < ACCEPTED_BYTES) indices[drawn++] = byte % ALPHABET.length;
    }
    bytes.fill(0);
  }
  return indices;
}

const hasEveryClass = (password) =>
  CHARACTER_CLASSES.every((characters) => [...password].some((c) => characters.includes(c)));

// A new password, uniform over all passwords of `length` characters of the alphabet that hold
// every class: the whole password is drawn uniformly over all strings of that length and drawn
// again, whole, while a class is missing. Every string that holds every class is equally likely
// in each draw, and the draw that is kept is one of those, so each of them is equally likely to
// be the result; no class is tied to a position, as it would be if places were set aside for
// one character of each class. `getRandomValues` fills a Uint8Array with random bytes (the
// browser's cryptographic generator unless a test gives another).
export function generatePassword({ length = DEFAULT_LENGTH, getRandomValues = systemRandom } = {}) {
  if (!Number.isInteger(length) || length < CHARACTER_CLASSES.length) {
    throw new RangeError(`a password needs at least ${CHARACTER_CLASSES.length} characters`);
  }
  for (;;) {
    const indices = drawIndices(length, getRandomValues);
    const password = Array.from(indices, (i) => ALPHABET[i]).join('');
    indices.fill(0);
    if (hasEveryClass(password)) return password;
  }
}
