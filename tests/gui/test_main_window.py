"""talvane on a set-up device (a secrets record in the real Secret Service, a vault file on disk):
the themed window with its three tabs appears, the engine listens on 127.0.0.1:8765, an
extension pairs and asks a signed "peek", and the status dot follows the connection."""
import asyncio
import json
import os
import subprocess
import tempfile
import unittest

from desktop_app import DesktopApp, by, find, wait_for
from seeded_device import pair, port_open, seed_device


class MainWindow(unittest.IsolatedAsyncioTestCase):
    def setUp(self):
        self.logs = tempfile.TemporaryDirectory()
        seed_device(os.path.join(os.environ["XDG_DATA_HOME"], "Talvane"))
        self.app = DesktopApp(env={"TALVANE_LOG_DIR": self.logs.name})
        self.addCleanup(self.logs.cleanup)
        self.addCleanup(self.app.stop)

    def status(self):
        return find(self.app.app, by("label", "Extension status")).description

    async def test_window_pairs_and_answers_and_the_dot_follows(self):
        frame = self.app.node(by("frame", "Talvane"))
        tabs = [find(frame, by("page tab", name)) for name in ("Vault", "Collections", "Settings")]
        self.assertNotIn(None, tabs)
        self.assertEqual(self.status(), "Local extension status")
        wait_for(port_open)

        extension = await pair()
        # The dot turns green for a connection that has proved it holds the keys: a signed
        # message, not the pair claim alone.
        reply = json.loads(await extension.request(
            {"action": "peek", "domain": "https://www.example.com/login", "req_id": "p1"}))
        self.assertEqual(reply["req_id"], "p1")
        self.assertEqual(sorted(item["username"] for item in reply["items"]), ["ann", "bob"])
        await asyncio.to_thread(wait_for, lambda: self.status() == "Extension connected")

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
