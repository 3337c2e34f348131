"""Recovery phrases against an independent BIP39 implementation (Debian's python3-mnemonic).

The same entropy must give the same phrase, the same text the same seed (NFKD included, so
composed, decomposed and compatibility forms of non-ASCII text), the vault key must be HKDF-SHA256
of that seed, and a phrase must pass our check exactly when it passes theirs.
"""
import os
import random
import subprocess
import sys
import unittest

from mnemonic import Mnemonic

from vault_crypto import vault_key_from_seed

CLI = os.environ["SEED_CLI"]
M = Mnemonic("english")


def ask(requests):
    lines = "".join(f"{command} {argument.hex()}\n" for command, argument in requests)
    out = subprocess.run([CLI], input=lines.encode(), capture_output=True, check=True).stdout.decode()
    return out.split("\n")[: len(requests)]


class SeedInterop(unittest.TestCase):
    rng = random.Random(int(os.environ.get("SEED_TEST_SEED", "1215")))

    def test_same_entropy_gives_the_same_phrase(self):
        entropies = [self.rng.randbytes(size) for size in (16, 20, 24, 28, 32) for _ in range(40)]
        answers = ask([("phrase", e) for e in entropies])
        for entropy, answer in zip(entropies, answers):
            self.assertEqual(bytes.fromhex(answer).decode(), M.to_mnemonic(entropy))

    def test_same_text_gives_the_same_seed_and_key(self):
        texts = [M.to_mnemonic(self.rng.randbytes(16)) for _ in range(10)] + [
            "caf\u00e9 na\u00efve r\u00e9sum\u00e9",           # composed
            "cafe\u0301 nai\u0308ve re\u0301sume\u0301",        # decomposed
            "\uff46\uff55\uff4c\uff4c\uff57\uff49\uff44\uff54\uff48 \ufb01 \u2460",  # compatibility forms
            "\u3042\u3044\u3046\u3000\u30ac\u30ae",             # ideographic space, kana
            "",
            "  doubled  blanks  ",
        ]
        seeds = ask([("seed", t.encode()) for t in texts])
        keys = ask([("key", t.encode()) for t in texts])
        for text, seed, key in zip(texts, seeds, keys):
            with self.subTest(text=text):
                expected = Mnemonic.to_seed(text, "")
                self.assertEqual(bytes.fromhex(seed), expected)
                self.assertEqual(bytes.fromhex(key), vault_key_from_seed(expected))

    def test_check_agrees_on_valid_and_invalid_phrases(self):
        words = M.wordlist
        phrases = [M.to_mnemonic(self.rng.randbytes(size)) for size in (16, 20, 24, 28, 32)]
        phrases += [" ".join(self.rng.choice(words) for _ in range(count))
                    for count in (12, 12, 12, 15, 18, 21, 24, 24, 11, 13) for _ in range(20)]
        answers = ask([("check", p.encode()) for p in phrases])
        for phrase, answer in zip(phrases, answers):
            with self.subTest(phrase=phrase):
                self.assertEqual(answer != "invalid", M.check(phrase))
                if answer != "invalid":
                    self.assertEqual(bytes.fromhex(answer).decode(), phrase)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
