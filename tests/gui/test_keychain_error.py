"""Without any Secret Service, talvane explains that it cannot reach the credential store and
exits 0 once the box is closed, before anything else happens."""
import unittest

import pyatspi

from desktop_app import DesktopApp, by, find


class KeychainError(unittest.TestCase):
    def test_box_then_exit_zero(self):
        app = DesktopApp()
        try:
            alert = app.node(by("alert", "Talvane Secret Service error"))
            lines = find(alert, by("label")).name.split("\n")
            self.assertEqual(lines[0], "Talvane couldn't access the Secret Service.")
            self.assertEqual(lines[6],
                             "  2) Ensure the 'libsecret' dependency is included in your build")
            self.assertTrue(lines[-1].startswith("Details (non-sensitive): "))
            self.assertLessEqual(len(lines[-1]), len("Details (non-sensitive): ") + 200)
            # The main window is never shown.
            frame = find(app.app, by("frame", "Talvane"))
            self.assertFalse(frame is not None and frame.getState().contains(pyatspi.STATE_SHOWING))
            app.press(find(alert, by("push button", "OK")))
            self.assertEqual(app.wait(), 0)
        finally:
            app.stop()


if __name__ == "__main__":
    unittest.main()
