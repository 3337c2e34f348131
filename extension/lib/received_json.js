// JSON text read the way the engine reads what it signs: numbers keep the text they were written
// in (an integer of any size digit for digit, and "1.0" stays a double, which JSON.parse cannot
// tell from 1), objects are Maps in which a key given twice holds its last value. Only for
// checking signatures over received text; everything else reads messages with JSON.parse.

export class NumberText {
  constructor(text) {
    this.text = text;
  }

  get isInteger() {
    return !/[.eE]/.test(this.text);
  }
}

const NUMBER = /-?(?:0|[1-9]\d*)(?:\.\d+)?(?:[eE][+-]?\d+)?/y;
const STRING = /"(?:[^"\\\u0000-\u001f]|\\(?:["\\/bfnrt]|u[0-9a-fA-F]{4}))*"/y;
const BLANKS = /[ \t\n\r]*/y;
const LITERALS = [['true', true], ['false', false], ['null', null]];

class Reader {
  constructor(text) {
    this.text = text;
    this.at = 0;
  }

  match(pattern) {
    pattern.lastIndex = this.at;
    const found = pattern.exec(this.text);
    if (!found) return null;
    this.at = pattern.lastIndex;
    return found[0];
  }

  skipBlanks() {
    this.match(BLANKS);
  }

  expect(char) {
    this.skipBlanks();
    if (this.text[this.at] !== char) throw new SyntaxError(`expected ${char} at ${this.at}`);
    this.at += 1;
  }

  // Consumes `char` when it comes next.
  take(char) {
    this.skipBlanks();
    if (this.text[this.at] !== char) return false;
    this.at += 1;
    return true;
  }

  string() {
    this.skipBlanks();
    const quoted = this.match(STRING);
    if (quoted === null) throw new SyntaxError(`expected a string at ${this.at}`);
    return JSON.parse(quoted);
  }

  value() {
    this.skipBlanks();
    const next = this.text[this.at];
    if (next === '{') return this.object();
    if (next === '[') return this.array();
    if (next === '"') return this.string();
    for (const [word, value] of LITERALS) {
      if (this.text.startsWith(word, this.at)) {
        this.at += word.length;
        return value;
      }
    }
    const number = this.match(NUMBER);
    if (number === null) throw new SyntaxError(`unexpected text at ${this.at}`);
    return new NumberText(number);
  }

  object() {
    this.expect('{');
    const members = new Map();
    if (this.take('}')) return members;
    do {
      const key = this.string();
      this.expect(':');
      members.set(key, this.value());
    } while (this.take(','));
    this.expect('}');
    return members;
  }

  array() {
    this.expect('[');
    const items = [];
    if (this.take(']')) return items;
    do items.push(this.value());
    while (this.take(','));
    this.expect(']');
    return items;
  }
}

// The value of a JSON text: objects as Maps, numbers as NumberText, the rest as JSON.parse
// gives them. Throws SyntaxError for what is not one JSON value.
export function readReceived(text) {
  const reader = new Reader(text);
  const value = reader.value();
  reader.skipBlanks();
  if (reader.at !== text.length) throw new SyntaxError(`unexpected text at ${reader.at}`);
  return value;
}
