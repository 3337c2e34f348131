"""talvane on a set-up device (a secrets record in the real Secret Service, a vault file on disk):
the themed window with its three tabs appears, the engine listens on 127.0.0.1:8765, an
extension pairs and asks a signed "peek", and the status dot follows the connection."""
import asyncio
import json
import os
import socket
import subprocess
import tempfile
import time
import unittest

from desktop_app import DesktopApp, by, find, wait_for
from extension_peer import EXTENSION_ORIGIN, EXTENSION_ID, PATIENCE, Extension, open_socket

VAULT_FILE_CLI = os.environ["VAULT_FILE_CLI"]
PORT = 8765


def seed_device(data_dir):
    """A secrets record as a set-up device has it, and a vault with two logins."""
    key = os.urandom(32).hex()
    record = {"vault_key": key, "ws_token": os.urandom(16).hex(), "email": "",
              "msg_hmac_key": os.urandom(32).hex(), "pair_allowlist": []}
    subprocess.run(["secret-tool", "store", "--label=Talvane", "service", "Talvane",
                    "account", "secrets:v1"], input=json.dumps(record), text=True, check=True)
    vault = {"entries": [
        {"domain": "example.com", "username": "ann", "password": "first-secret"},
        {"domain": "example.com", "username": "bob", "password": "second-secret"}]}
    os.makedirs(data_dir, exist_ok=True)
    subprocess.run([VAULT_FILE_CLI, "save", data_dir, key], input=json.dumps(vault), text=True,
                   check=True, stdout=subprocess.DEVNULL)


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


class MainWindow(unittest.IsolatedAsyncioTestCase):
    def setUp(self):
        self.logs = tempfile.TemporaryDirectory()
        seed_device(os.path.join(os.environ["XDG_DATA_HOME"], "Talvane"))
        self.app = DesktopApp(env={"TALVANE_LOG_DIR": self.logs.name})
        self.addCleanup(self.logs.cleanup)
        self.addCleanup(self.app.stop)

    def status(self):
        return find(self.app.app, by("label", "Extension status")).description

    async def pair(self):
        ws = await open_socket(Engine.url(), origin=EXTENSION_ORIGIN, compression=None)
        await ws.send(json.dumps({"action": "pair_claim", "ext_id": EXTENSION_ID}))
        grant = json.loads(await asyncio.wait_for(ws.recv(), PATIENCE))
        self.assertTrue(grant["ok"], grant)
        return Extension(Engine(), ws, grant["ws_token"], grant["hmac_key"])

    async def test_window_pairs_and_answers_and_the_dot_follows(self):
        frame = self.app.node(by("frame", "Talvane"))
        tabs = [find(frame, by("page tab", name)) for name in ("Vault", "Collections", "Settings")]
        self.assertNotIn(None, tabs)
        self.assertEqual(self.status(), "Local extension status")
        wait_for(port_open)

        extension = await self.pair()
        await asyncio.to_thread(wait_for, lambda: self.status() == "Extension connected")
        reply = json.loads(await extension.request(
            {"action": "peek", "domain": "https://www.example.com/login", "req_id": "p1"}))
        self.assertEqual(reply["req_id"], "p1")
        self.assertEqual(sorted(item["username"] for item in reply["items"]), ["ann", "bob"])

        if os.environ.get("TALVANE_SCREENSHOT"):
            subprocess.run(["import", "-window", "root", os.environ["TALVANE_SCREENSHOT"]],
                           check=True)
        await extension.close()
        await asyncio.to_thread(wait_for,
                                lambda: self.status() == "Extension idle / disconnected")
        # Nothing failed: the UI log is written only for failures.
        self.assertEqual(os.listdir(self.logs.name), [])


if __name__ == "__main__":
    unittest.main()
