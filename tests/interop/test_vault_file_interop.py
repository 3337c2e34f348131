"""The vault file against an independent AES-GCM implementation (Python cryptography).

Files written here in format 2 and format 1 must load in the real program to the exact payload;
files the program saves must decrypt here to the exact payload text it reports, with the layout
byte for byte: magic, 2-byte header length 74, compact header, nonce, ciphertext and tag.
"""
import base64
import json
import os
import struct
import subprocess
import sys
import tempfile
import unittest

from cryptography.exceptions import InvalidTag
from cryptography.hazmat.primitives.ciphers.aead import AESGCM

from vault_crypto import MAGIC_V2, decrypt_vault

CLI = os.environ["VAULT_FILE_CLI"]
MAGIC_V1 = b"CRVN1\x00"


def payload_of(document):
    return json.dumps(document, separators=(",", ":"), ensure_ascii=True).encode()


def sample_document():
    return {
        "entries": [
            {"id": "0123456789ab", "domain": "example.com", "username": "j\u00fcrgen@m\u00fcnchen.de",
             "password": "p\u00e4ss \U0001F511 \"q\" \\", "display_name": "Example", "collections": ["c_00112233aabb"],
             "login_url": "https://example.com/login", "custom": {"nested": [1, 2.5, None]}},
        ],
        "collections": [{"id": "c_00112233aabb", "name": "Work", "created": 1700000000}],
        "created": 1600000000,
        "updated": 1650000000,
        "settings": {"capture_confirm": True},
        "zzz_unknown": "kept in place",
    }


class VaultFileInterop(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.key = os.urandom(32)
        self.vault = os.path.join(self.dir.name, "vault.enc")

    def tearDown(self):
        self.dir.cleanup()

    def cli(self, command, stdin=b""):
        return subprocess.run([CLI, command, self.dir.name, self.key.hex()], input=stdin,
                              capture_output=True, check=True).stdout

    def write_v2(self, payload):
        header = json.dumps({"version": 2, "salt": base64.urlsafe_b64encode(os.urandom(16)).rstrip(b"=").decode(),
                             "kdf_params": {"mode": "none"}}, separators=(",", ":")).encode()
        nonce = os.urandom(12)
        sealed = AESGCM(self.key).encrypt(nonce, payload, MAGIC_V2)
        with open(self.vault, "wb") as f:
            f.write(MAGIC_V2 + struct.pack(">H", len(header)) + header + nonce + sealed)

    def write_v1(self, payload):
        nonce = os.urandom(12)
        with open(self.vault, "wb") as f:
            f.write(MAGIC_V1 + nonce + AESGCM(self.key).encrypt(nonce, payload, MAGIC_V1))

    def test_format2_written_elsewhere_loads_to_the_exact_payload(self):
        payload = payload_of(sample_document())
        self.write_v2(payload)
        self.assertEqual(self.cli("load"), payload)

    def test_format1_written_elsewhere_loads_to_the_exact_payload(self):
        payload = payload_of(sample_document())
        self.write_v1(payload)
        self.assertEqual(self.cli("load"), payload)

    def test_saved_file_decrypts_elsewhere_to_the_reported_payload(self):
        reported = self.cli("save", json.dumps(sample_document()).encode())
        with open(self.vault, "rb") as f:
            image = f.read()
        self.assertEqual(image[:6], MAGIC_V2)
        (header_length,) = struct.unpack(">H", image[6:8])
        self.assertEqual(header_length, 74)
        header = image[8:8 + header_length]
        parsed = json.loads(header)
        self.assertEqual(list(parsed), ["version", "salt", "kdf_params"])
        self.assertEqual(header, json.dumps(parsed, separators=(",", ":")).encode())
        self.assertEqual(len(base64.urlsafe_b64decode(parsed["salt"] + "==")), 16)
        self.assertEqual(parsed["kdf_params"], {"mode": "none"})
        plaintext = decrypt_vault(image, self.key)
        self.assertEqual(plaintext, reported)
        self.assertEqual(len(image), len(plaintext) + 110)
        expected = sample_document()
        expected["updated"] = json.loads(plaintext)["updated"]
        self.assertEqual(plaintext, payload_of(expected))

    def test_saved_file_is_authenticated_with_the_magic_only(self):
        self.cli("save", json.dumps(sample_document()).encode())
        with open(self.vault, "rb") as f:
            image = f.read()
        nonce, sealed = image[82:94], image[94:]
        with self.assertRaises(InvalidTag):
            AESGCM(self.key).decrypt(nonce, sealed, image[:82])


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
