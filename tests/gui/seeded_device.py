"""A set-up device for the window's tests: a secrets record in the session's Secret Service and a
vault file on disk, and the way an extension pairs with the engine the program runs."""
import asyncio
import json
import os
import socket
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "interop"))
from extension_peer import (EXTENSION_ID, EXTENSION_ORIGIN, PATIENCE, Extension,  # noqa: E402
                            open_socket)

VAULT_FILE_CLI = os.environ["VAULT_FILE_CLI"]
PORT = 8765

TWO_LOGINS = [
    {"domain": "example.com", "username": "ann", "password": "first-secret"},
    {"domain": "example.com", "username": "bob", "password": "second-secret"},
]


def seed_device(data_dir, entries=TWO_LOGINS, collections=()):
    """A secrets record as a set-up device has it, with the test's extension already paired, and
    a vault holding `entries` and `collections`; the vault key."""
    key = os.urandom(32)
    record = {"vault_key": key.hex(), "ws_token": os.urandom(16).hex(), "email": "",
              "msg_hmac_key": os.urandom(32).hex(), "pair_allowlist": [EXTENSION_ID]}
    subprocess.run(["secret-tool", "store", "--label=Talvane", "service", "Talvane",
                    "account", "secrets:v1"], input=json.dumps(record), text=True, check=True)
    os.makedirs(data_dir, exist_ok=True)
    document = {"entries": entries, "collections": list(collections)}
    subprocess.run([VAULT_FILE_CLI, "save", data_dir, key.hex()],
                   input=json.dumps(document), text=True, check=True, stdout=subprocess.DEVNULL)
    return key


def port_open():
    with socket.socket() as probe:
        return probe.connect_ex(("127.0.0.1", PORT)) == 0


class Engine:
    """What Extension needs of the engine it speaks to: the address and the time."""

    @staticmethod
    def url():
        return f"ws://127.0.0.1:{PORT}"

    @property
    def now(self):
        return int(time.time())


async def pair():
    """An extension that has claimed pairing with the running program (it was approved before),
    signing from then on."""
    ws = await open_socket(Engine.url(), origin=EXTENSION_ORIGIN, compression=None)
    await ws.send(json.dumps({"action": "pair_claim", "ext_id": EXTENSION_ID}))
    grant = json.loads(await asyncio.wait_for(ws.recv(), PATIENCE))
    if not grant.get("ok"):
        await ws.close()
        raise AssertionError(f"pairing refused: {grant}")
    return Extension(Engine(), ws, grant["ws_token"], grant["hmac_key"])
