// Debian's Python as the oracle for the signed text: json.dumps with sorted keys, compact
// separators and raw UTF-8 is exactly the form the engine signs and checks.
import { spawnSync } from 'node:child_process';

const PYTHON = process.env.TALVANE_TEST_PYTHON ?? '/usr/bin/python3';

const SCRIPT = `
import hashlib, hmac, json, sys
for line in sys.stdin.read().split("\\n")[:-1]:
    request = json.loads(line)
    value = json.loads(request["sent"])
    value.pop(request["omitted"], None)
    text = json.dumps(value, sort_keys=True, separators=(",", ":"), ensure_ascii=False)
    sig = hmac.new(bytes.fromhex(request["key"]), text.encode(), hashlib.sha256).hexdigest() if request["key"] else ""
    print(json.dumps({"canonical": text, "sig": sig}))
`;

// For each text as sent on the wire (and an optional hex key), the canonical text computed from
// it without its top-level member `omitted` (the signature's) and, with a key, its signature.
export function pythonCanonical(sentTexts, keyHex = '', omitted = 'sig') {
  const input = sentTexts.map((sent) => JSON.stringify({ sent, key: keyHex, omitted }) + '\n').join('');
  const run = spawnSync(PYTHON, ['-c', SCRIPT], { input, encoding: 'utf8', env: { ...process.env, PYTHONIOENCODING: 'utf-8' } });
  if (run.status !== 0) throw new Error(`python failed: ${run.stderr}`);
  return run.stdout.split('\n').slice(0, sentTexts.length).map((line) => JSON.parse(line));
}
