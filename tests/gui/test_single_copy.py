"""One running copy per data folder, and a clean end on a signal. A second start on the same home
hands over to the running copy and ends with status 0 while the first window stays; SIGTERM and
SIGINT end the program with status 0, its preferences stored and its vault file still opening
with the stored key."""
import os
import signal
import subprocess
import unittest

from desktop_app import TALVANE, DesktopApp, shown, showing, wait_for
from extension_peer import PATIENCE
from seeded_device import VAULT_FILE_CLI, port_open, seed_device


class SingleCopy(unittest.TestCase):
    def setUp(self):
        self.data = os.path.join(os.environ["XDG_DATA_HOME"], "Talvane")
        self.key = seed_device(self.data)
        self.app = DesktopApp()
        self.addCleanup(self.app.stop)
        self.frame = self.app.node(shown("frame", "Talvane"))

    def test_a_second_start_hands_over_and_ends(self):
        second = subprocess.run([TALVANE], capture_output=True, text=True, timeout=PATIENCE)
        self.assertEqual(second.returncode, 0, second.stderr)
        self.assertIn("Talvane is already running", second.stderr)
        self.assertTrue(showing(self.frame))
        self.assertIsNone(self.app.process.poll())

    def test_a_signal_ends_the_program_cleanly(self):
        for number in (signal.SIGTERM, signal.SIGINT):
            with self.subTest(signal.Signals(number).name):
                # The engine is up: the end stops it rather than a program still starting.
                wait_for(port_open)
                self.app.process.send_signal(number)
                self.assertEqual(self.app.wait(), 0)
                self.assertFalse(port_open())
                loaded = subprocess.run([VAULT_FILE_CLI, "load", self.data, self.key.hex()],
                                        capture_output=True, text=True)
                self.assertEqual(loaded.returncode, 0, loaded.stderr)
                settings = os.path.join(os.environ["HOME"], ".config", "Talvane", "TalvaneUI.conf")
                with open(settings) as f:
                    self.assertIn("geometry=", f.read())
                # The lock went with the process: the next start runs a window of its own.
                self.app = DesktopApp()
                self.addCleanup(self.app.stop)
                self.frame = self.app.node(shown("frame", "Talvane"))


if __name__ == "__main__":
    unittest.main()
