"""Differential test of the three JSON text forms against Python's json.dumps.

Random documents (strings across every Unicode plane, control characters, 64-bit integers,
doubles from random bit patterns, nested containers) are written by our writer and by json.dumps
with the matching options; the texts must be identical.
"""
import json
import math
import os
import random
import struct
import subprocess
import sys
import unittest

CLI = os.environ["JSON_FORMS_CLI"]
CASES = 1500


def random_code_point(rng):
    pool = rng.random()
    if pool < 0.35:
        return chr(rng.randrange(0x20, 0x7F))
    if pool < 0.45:
        return rng.choice('"\\/\b\f\n\r\t\x00\x1f\x7f')
    if pool < 0.7:
        return chr(rng.randrange(0x80, 0x800))
    if pool < 0.9:
        cp = rng.randrange(0x800, 0x10000)
        return chr(cp if not 0xD800 <= cp <= 0xDFFF else 0xE000)
    return chr(rng.randrange(0x10000, 0x110000))


def random_string(rng):
    return "".join(random_code_point(rng) for _ in range(rng.randrange(0, 12)))


def random_double(rng):
    if rng.random() < 0.3:
        return rng.choice([0.0, -0.0, 1.0, 0.5, 1e-05, 1e16, 1e15, 0.0001, 123.456, 1e22, 5e-324])
    while True:
        value = struct.unpack("<d", rng.getrandbits(64).to_bytes(8, "little"))[0]
        if math.isfinite(value):
            return value


def random_scalar(rng):
    kind = rng.randrange(7)
    if kind == 0:
        return None
    if kind == 1:
        return rng.random() < 0.5
    if kind == 2:
        return rng.randrange(-(2 ** 63), 2 ** 63)
    if kind == 3:
        return rng.randrange(0, 2 ** 64)
    if kind == 4:
        return random_double(rng)
    if kind == 5:
        return rng.randrange(-1000, 1000)
    return random_string(rng)


def random_value(rng, depth=0):
    roll = rng.random()
    if depth < 4 and roll < 0.25:
        return [random_value(rng, depth + 1) for _ in range(rng.randrange(0, 5))]
    if depth < 4 and roll < 0.5:
        return {random_string(rng): random_value(rng, depth + 1) for _ in range(rng.randrange(0, 6))}
    return random_scalar(rng)


class JsonFormsTest(unittest.TestCase):
    def run_cli(self, values):
        lines = "".join(json.dumps(v) + "\n" for v in values)
        result = subprocess.run([CLI], input=lines.encode(), capture_output=True, check=True)
        return result.stdout.decode("utf-8").split("\n")

    def test_random_documents_match_json_dumps(self):
        rng = random.Random(int(os.environ.get("JSON_FORMS_SEED", "20261215")))
        values = [random_value(rng) for _ in range(CASES)]
        out = self.run_cli(values)
        for i, value in enumerate(values):
            payload, message, canonical = out[3 * i: 3 * i + 3]
            with self.subTest(case=i, value=value):
                self.assertEqual(payload, json.dumps(value, separators=(",", ":"), ensure_ascii=True))
                self.assertEqual(message, json.dumps(value, ensure_ascii=True))
                self.assertEqual(
                    canonical,
                    json.dumps(value, sort_keys=True, separators=(",", ":"), ensure_ascii=False))

    def test_every_double_notation_boundary(self):
        values = [10.0 ** e for e in range(-330, 309)] + [-(2.0 ** e) for e in range(-1074, 1024, 7)]
        out = self.run_cli(values)
        for i, value in enumerate(values):
            with self.subTest(value=value):
                self.assertEqual(out[3 * i], json.dumps(value))


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
