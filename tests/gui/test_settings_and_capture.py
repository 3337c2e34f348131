"""The Settings tab of talvane on a set-up device, and the review of a login the browser extension
captured when the user wants to confirm captures on the desktop: the switches write the vault
file's settings and the desktop's autostart entry, a captured login waits in a review window
until the user saves or dismisses it, and a factory reset forgets the device's secrets while the
vault file stays as it was."""
import asyncio
import configparser
import json
import os
import shlex
import subprocess
import tempfile
import unittest

from desktop_app import (DesktopApp, DesktopTestCase, by, checked, find, find_all, gone, shown,
                         wait_for)
from seeded_device import pair, port_open, seed_device
from vault_crypto import decrypt_vault

SECRETS_RECORD = ["service", "Talvane", "account", "secrets:v1"]
REVIEW = "Review captured login"
CONFIRM_CAPTURES = "Require confirmation before saving new captures"
LAUNCH_AT_START = "Launch Talvane on device start"

LOGINS = [
    {"domain": "example.com", "username": "ann", "password": "first-secret"},
    {"domain": "shop.org", "username": "carl", "password": "old-secret"},
]


def capture(domain, username, password):
    """What the extension sends when the user has typed a login into a site's form."""
    return {"action": "save", "domain": domain, "username": username, "password": password,
            "login_url": f"https://{domain}/login"}


def summary(logins):
    return sorted((login["domain"], login["username"], login["password"]) for login in logins)


def stored_record():
    """The secrets record in the Secret Service, or None while there is none."""
    lookup = subprocess.run(["secret-tool", "lookup", *SECRETS_RECORD], capture_output=True,
                            text=True)
    return json.loads(lookup.stdout) if lookup.returncode == 0 and lookup.stdout else None


def read(path):
    with open(path, "rb") as f:
        return f.read()


class SettingsAndCapture(DesktopTestCase):
    """Each test seeds the device afresh and runs the program with a configuration folder of its
    own, where the program keeps its preferences and the desktop's autostart entries live."""

    def setUp(self):
        self.vault = os.path.join(os.environ["XDG_DATA_HOME"], "Talvane", "vault.enc")
        self.key = seed_device(os.path.dirname(self.vault), LOGINS)
        config = tempfile.TemporaryDirectory()
        self.addCleanup(config.cleanup)
        self.env = {"TALVANE_CONFIRM_UI": "desktop", "XDG_CONFIG_HOME": config.name}
        self.autostart_entry = os.path.join(config.name, "autostart", "talvane.desktop")
        self.app = DesktopApp(env=self.env)
        self.addCleanup(self.app.stop)
        self.app.node(shown("frame", "Talvane"))

    def saved_vault(self):
        return json.loads(decrypt_vault(read(self.vault), self.key))

    def saved_logins(self):
        return summary(self.saved_vault()["entries"])

    # The Settings tab

    def settings_tab(self):
        self.app.press(self.app.node(by("page tab", "Settings")))
        self.app.node(shown("push button", "Factory reset"))

    def flip(self, name, on):
        """Turns the switch `name` to `on` as a screen reader does, from the other position."""
        switch = self.app.node(shown("check box", name))
        self.assertEqual(checked(switch), not on, name)
        self.app.act(switch, "Toggle")
        wait_for(lambda: checked(switch) == on)

    def confirm_captures(self):
        self.settings_tab()
        self.flip(CONFIRM_CAPTURES, True)
        self.eventually_equal(
            lambda: {key: self.saved_vault().get("settings", {}).get(key)
                     for key in ("capture_confirm", "require_capture_confirm")},
            {"capture_confirm": True, "require_capture_confirm": True})

    def restart(self):
        """Quits the program and starts it again on the same device and preferences."""
        self.app.stop()
        wait_for(lambda: not port_open())
        self.app = DesktopApp(env=self.env)
        self.addCleanup(self.app.stop)
        self.app.node(shown("frame", "Talvane"))

    # Review windows: tool windows of their own, directly under the application

    def reviews_of(self, domain):
        windows = [self.app.app.getChildAtIndex(i) for i in range(self.app.app.childCount)]
        return [window for window in windows
                if shown("dialog", REVIEW)(window)
                and find(window, by("label", f"Domain: {domain}")) is not None]

    def review_of(self, domain):
        [review] = wait_for(lambda: self.reviews_of(domain))
        return review

    def fields_of(self, review):
        """The username and the password a review window offers, the password read after
        "Show password" unmasks it."""
        self.app.act(find(review, by("check box", "Show password")), "Toggle")
        password = wait_for(lambda: find(review, by("text", "Password")))
        return (find(review, by("text", "Username")).queryText().getText(0, -1),
                password.queryText().getText(0, -1))

    def answer(self, window, button):
        self.app.press(find(window, by("push button", button)))

    def factory_reset(self, choice):
        """Factory reset, answered `choice` when asked to confirm."""
        self.app.press(self.app.node(shown("push button", "Factory reset")))
        question = self.app.node(shown("alert", "Confirm"))
        self.assertIn("This will delete local secrets and require onboarding again. Continue?",
                      [label.name for label in find_all(question, by("label"))])
        self.answer(question, choice)
        wait_for(lambda: gone(question))

    # Tests

    async def test_captures_wait_for_review_then_save_or_dismiss(self):
        ui = asyncio.to_thread
        await ui(self.confirm_captures)
        await ui(wait_for, port_open)
        extension = await pair()
        self.addAsyncCleanup(extension.close)

        new = capture("newsite.org", "nina", "new-secret")
        await extension.send(new)
        review = await ui(self.review_of, "newsite.org")
        self.assertIsNotNone(find(review, by("label", "New login detected")))
        # Nothing is saved while the login waits for the user.
        self.assertEqual(self.saved_logins(), summary(LOGINS))

        # The same capture again while its window is up, then another site's: events are
        # handled in order, so once the other site's window is up the repeat has been handled.
        await extension.send(new)
        other = capture("other.net", "otto", "other-secret")
        await extension.send(other)
        first_other_review = await ui(self.review_of, "other.net")
        self.assertEqual(len(self.reviews_of("newsite.org")), 1)

        self.assertEqual(await ui(self.fields_of, review), ("nina", "new-secret"))
        await ui(self.answer, review, "Save")
        await ui(wait_for, lambda: gone(review))
        await ui(self.eventually_equal, self.saved_logins,
                 summary(LOGINS + [{"domain": "newsite.org", "username": "nina",
                                    "password": "new-secret"}]))

        # Dismissed, a capture is offered again when the extension sends it again.
        await ui(self.answer, first_other_review, "Cancel")
        await ui(wait_for, lambda: gone(first_other_review))
        await extension.send(other)
        second_other_review = await ui(self.review_of, "other.net")
        self.assertEqual(await ui(self.fields_of, second_other_review), ("otto", "other-secret"))
        self.assertNotIn("other.net", [entry["domain"] for entry in self.saved_vault()["entries"]])

    async def test_confirmation_turned_on_still_holds_after_a_restart(self):
        ui = asyncio.to_thread
        await ui(self.confirm_captures)
        await ui(self.restart)
        await ui(self.settings_tab)
        self.assertTrue(checked(await ui(self.app.node, shown("check box", CONFIRM_CAPTURES))))

        await ui(wait_for, port_open)
        extension = await pair()
        self.addAsyncCleanup(extension.close)
        await extension.send(capture("newsite.org", "nina", "new-secret"))
        await ui(self.review_of, "newsite.org")
        self.assertEqual(self.saved_logins(), summary(LOGINS))

    async def test_saving_over_a_different_saved_password_asks_first(self):
        ui = asyncio.to_thread
        await ui(self.confirm_captures)
        await ui(wait_for, port_open)
        extension = await pair()
        self.addAsyncCleanup(extension.close)

        await extension.send(capture("shop.org", "carl", "new-secret"))
        review = await ui(self.review_of, "shop.org")
        replaced = summary([LOGINS[0], dict(LOGINS[1], password="new-secret")])
        # No keeps the saved password and the window up; Yes replaces the password.
        for choice, logins, review_up in [("No", summary(LOGINS), True), ("Yes", replaced, False)]:
            with self.subTest(choice):
                await ui(self.answer, review, "Save")
                question = await ui(self.app.node, shown("alert", "Confirm update"))
                self.assertIn("Replace saved password for carl on shop.org?",
                              [label.name for label in find_all(question, by("label"))])
                await ui(self.answer, question, choice)
                await ui(wait_for, lambda: gone(question))
                await ui(self.eventually_equal, lambda: not gone(review), review_up)
                await ui(self.eventually_equal, self.saved_logins, logins)

    def test_launch_at_start_writes_and_removes_the_autostart_entry(self):
        # The program as it runs: a copy in a folder of its own, not the one in the build.
        program = os.path.realpath(self.app.process.args[0])
        self.settings_tab()
        self.assertFalse(os.path.exists(self.autostart_entry))

        self.flip(LAUNCH_AT_START, True)
        wait_for(lambda: os.path.exists(self.autostart_entry))
        validation = subprocess.run(["desktop-file-validate", self.autostart_entry],
                                    capture_output=True, text=True)
        self.assertEqual((validation.returncode, validation.stdout), (0, ""), validation.stderr)
        entry = configparser.ConfigParser(interpolation=None)
        entry.optionxform = str  # keys of a desktop entry are case-sensitive
        entry.read(self.autostart_entry, encoding="utf-8")
        section = entry["Desktop Entry"]
        self.assertEqual(section["Type"], "Application")
        self.assertEqual(shlex.split(section["Exec"]), [program])

        self.flip(LAUNCH_AT_START, False)
        wait_for(lambda: not os.path.exists(self.autostart_entry))

    def test_factory_reset_forgets_the_secrets_and_keeps_the_vault_file(self):
        vault_before = read(self.vault)
        self.assertIsNotNone(stored_record())
        self.settings_tab()
        # The reset runs as the question is answered: once it is gone, No has kept everything.
        self.factory_reset("No")
        self.assertIsNotNone(stored_record())
        self.assertIsNone(self.app.process.poll())

        self.factory_reset("Yes")
        wait_for(lambda: stored_record() is None)
        self.assertEqual(self.app.wait(), 0)
        self.assertEqual(read(self.vault), vault_before)

        # Without its secrets the device starts over: onboarding instead of the main window.
        self.app = DesktopApp(env=self.env)
        self.addCleanup(self.app.stop)
        self.app.node(shown("dialog", "Create your Talvane account"))
        self.assertIsNone(find(self.app.app, shown("frame", "Talvane")))
        self.assertEqual(read(self.vault), vault_before)


if __name__ == "__main__":
    unittest.main()
