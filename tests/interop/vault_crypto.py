"""The vault file and the vault key as an independent implementation computes them: BIP39 with
Debian's python3-mnemonic, HKDF-SHA256 and AES-GCM with Python's cryptography."""
import struct

from cryptography.hazmat.primitives import hashes
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
from cryptography.hazmat.primitives.kdf.hkdf import HKDF
from mnemonic import Mnemonic

MAGIC_V2 = b"CRVN2\x00"


def vault_key_from_seed(seed):
    """The 32-byte vault key of a BIP39 seed."""
    return HKDF(algorithm=hashes.SHA256(), length=32, salt=b"quorbel-r4x",
                info=b"vault-key-derivation").derive(seed)


def vault_key(phrase):
    """The 32-byte vault key of a recovery phrase (no BIP39 passphrase)."""
    return vault_key_from_seed(Mnemonic.to_seed(phrase, ""))


def decrypt_vault(image, key):
    """The payload of a format-2 vault file: magic, 2-byte header length, header, nonce, then
    ciphertext and tag, authenticated with the magic alone. Raises InvalidTag for a wrong key."""
    if image[:6] != MAGIC_V2:
        raise ValueError("not a format-2 vault file")
    (header_length,) = struct.unpack(">H", image[6:8])
    sealed = image[8 + header_length:]
    return AESGCM(key).decrypt(sealed[:12], sealed[12:], image[:6])
