"""The canonical form of signed messages against Python's json module, which the extension's
reference signer mirrors: json.dumps(message without "sig", sort_keys=True, separators=(",", ":"),
ensure_ascii=False) over json.loads of the received text. Covers integers beyond 64 bits, keys
given twice, doubles from random bit patterns, every Unicode plane and nested objects.
"""
import json
import math
import os
import random
import struct
import subprocess
import sys
import unittest

CLI = os.environ["CANONICAL_CLI"]


def canonical(text):
    value = json.loads(text)
    value.pop("sig", None)
    return json.dumps(value, sort_keys=True, separators=(",", ":"), ensure_ascii=False)


def random_text(rng):
    def code_point():
        roll = rng.random()
        if roll < 0.5:
            return chr(rng.randrange(0x20, 0x7F))
        if roll < 0.6:
            return rng.choice('"\\/\b\f\n\r\t\x00\x1f\x7f')
        cp = rng.randrange(0x80, 0x110000)
        return chr(cp if not 0xD800 <= cp <= 0xDFFF else 0xFFFD)
    return "".join(code_point() for _ in range(rng.randrange(0, 10)))


def random_value(rng, depth=0, wide=True):
    roll = rng.random()
    if depth < 3 and roll < 0.2:
        return [random_value(rng, depth + 1, wide) for _ in range(rng.randrange(0, 4))]
    if depth < 3 and roll < 0.4:
        return {random_text(rng): random_value(rng, depth + 1, wide)
                for _ in range(rng.randrange(0, 4))}
    kind = rng.randrange(6)
    if kind == 0:
        return rng.choice([None, True, False])
    if kind == 1 and wide:
        return rng.randrange(-(10 ** 30), 10 ** 30)  # well beyond 64 bits
    if kind == 2 and wide:
        return rng.randrange(-(2 ** 64), 2 ** 64)
    if kind in (1, 2):
        return rng.randrange(-(2 ** 60), 2 ** 60)
    if kind == 3:
        while True:
            value = struct.unpack("<d", rng.getrandbits(64).to_bytes(8, "little"))[0]
            if math.isfinite(value):
                return value
    return random_text(rng)


class CanonicalForm(unittest.TestCase):
    """Every case runs through both paths: from the received text alone, and from the parsed
    message (the engine's path, which falls back to the text for integers beyond 64 bits)."""

    def run_cli(self, texts):
        data = "".join(t + "\n" for t in texts).encode()
        answers = []
        for flags in ([], ["--from-text"]):
            out = subprocess.run([CLI, *flags], input=data, capture_output=True,
                                 check=True).stdout.decode()
            answers.append(out.split("\n")[: len(texts)])
        self.assertEqual(answers[0], answers[1])
        return answers[0]

    def test_random_messages_match_python(self):
        rng = random.Random(20261215)
        texts = []
        for number in range(1000):
            wide = number % 2 == 0  # half the messages keep every integer within 64 bits
            message = {random_text(rng): random_value(rng, wide=wide)
                       for _ in range(rng.randrange(1, 6))}
            message.update({"action": "ping", "ws_token": "t" * 32, "ts": 1765800000,
                            "counter": rng.randrange(1, 10 ** 6), "sig": "0" * 64})
            keys = list(message)
            rng.shuffle(keys)
            texts.append(json.dumps({k: message[k] for k in keys}, ensure_ascii=rng.random() < 0.5))
        for text, answer in zip(texts, self.run_cli(texts)):
            with self.subTest(text=text):
                self.assertEqual(answer, canonical(text))

    def test_written_forms_python_reads_the_same_way(self):
        texts = [
            '{"b":1,"a":2,"b":3}',                      # a key twice: last value, counted once
            '{"n":123456789012345678901234567890}',      # integer beyond 64 bits, digit for digit
            '{"n":-0,"m":1E2,"k":1.50,"j":2e-7}',         # exponent and fraction forms
            '{"s":"\\u00e9\\ud83d\\ude00\\/"}',          # escapes become raw UTF-8, "/" unescaped
            '{"sig":"x","nested":{"sig":"kept","z":[{"b":1,"a":0}]}}',  # only the top-level sig goes
            '{"counter":"7"}',
        ]
        for text, answer in zip(texts, self.run_cli(texts)):
            with self.subTest(text=text):
                self.assertEqual(answer, canonical(text))

    def test_what_cannot_be_signed_is_refused(self):
        texts = ['[1,2]', '"text"', '{"a":', 'not json', '{"s":"\\ud800"}', '{"n":1e400}']
        self.assertEqual(self.run_cli(texts), ["ERROR"] * len(texts))


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
