"""The Vault tab of talvane on a set-up device: one row per saved login; a click on a row logs in
through the paired extension, and the rail's buttons reveal, add, edit and remove logins, each
change saved to the vault file on disk, which is decrypted here with Python's cryptography."""
import asyncio
import json
import os
import stat
import tempfile
import unittest


from desktop_app import (DesktopApp, DesktopTestCase, by, enabled, find, find_all, gone, shown,
                         wait_for)
from seeded_device import pair, port_open, seed_device
from vault_crypto import decrypt_vault

LOGINS = [
    {"domain": "example.com", "username": "ann", "password": "first-secret"},
    {"domain": "example.com", "username": "bob", "password": "second-secret"},
    {"domain": "mail.example.com", "username": "dora", "password": "fourth-secret"},
    {"domain": "other.org", "username": "carl", "password": "third-secret",
     "login_url": "https://other.org/signin"},
]

# Every name the launcher may look Chrome up by: whichever it tries first finds the stand-in.
BROWSER_NAMES = ["google-chrome", "google-chrome-stable", "chromium", "chromium-browser"]








def field(name):
    """A line edit by its accessible name, plain or masked."""
    return lambda node: node.getRoleName() in ("text", "password text") and node.name == name


def site_of(domain):
    """The site a row names for a domain (every domain here is under a one-label suffix)."""
    return ".".join(domain.split(".")[-2:])


def row_names(logins):
    return sorted(f"{site_of(login['domain'])}, {login['username']}" for login in logins)


def summary(logins):
    """What a login is to its user, in a comparable order."""
    return sorted((login["domain"], login["username"], login["password"],
                   login.get("login_url", "")) for login in logins)


def stand_in_browser(folder, record):
    """A browser that opens nothing: it appends the address it was given to `record`."""
    script = os.path.join(folder, BROWSER_NAMES[0])
    with open(script, "w") as f:
        f.write(f'#!/bin/sh\nprintf "%s\\n" "$*" >> "{record}"\n')
    os.chmod(script, stat.S_IRWXU)
    for name in BROWSER_NAMES[1:]:
        os.symlink(script, os.path.join(folder, name))


class VaultTab(DesktopTestCase):
    def setUp(self):
        self.vault = os.path.join(os.environ["XDG_DATA_HOME"], "Talvane", "vault.enc")
        self.key = seed_device(os.path.dirname(self.vault), LOGINS)
        browser = tempfile.TemporaryDirectory()
        self.addCleanup(browser.cleanup)
        self.opened_record = os.path.join(browser.name, "opened")
        stand_in_browser(browser.name, self.opened_record)
        self.app = DesktopApp(env={"PATH": browser.name + os.pathsep + os.environ["PATH"],
                                   "TALVANE_BROWSER": "chrome"})
        self.addCleanup(self.app.stop)
        self.frame = self.app.node(shown("frame", "Talvane"))
        self.list = self.app.node(shown("tree", "Saved sites"))
        self.eventually_equal(self.rows, row_names(LOGINS))

    def rows(self):
        return sorted(cell.name for cell in find_all(self.list, by("table cell")))

    def row(self, name):
        return self.app.node(shown("table cell", name))

    def button(self, name):
        return self.app.node(shown("push button", name))

    def saved_logins(self):
        with open(self.vault, "rb") as f:
            return summary(json.loads(decrypt_vault(f.read(), self.key))["entries"])

    def opened(self):
        """The addresses the browser was asked to open, in order."""
        try:
            with open(self.opened_record) as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def on_row(self, mode, name):
        """Arms `mode` with its rail button, then clicks the row `name`."""
        self.app.press(self.button(mode))
        # The rail shows Cancel once the mode is armed; a click before that would log in.
        self.button("Cancel")
        self.app.click(self.row(name))

    @staticmethod
    def type_into(line_edit, text):
        line_edit.queryEditableText().setTextContents(text)
        # A password field reads back masked: its length says the text arrived.
        wait_for(lambda: line_edit.queryText().characterCount == len(text))

    def finish(self, dialog, button):
        self.app.press(find(dialog, by("push button", button)))
        wait_for(lambda: gone(dialog))

    # What the user does in the tab

    def add_site(self, site, username, password):
        self.app.press(self.button("Add site"))
        dialog = self.app.node(shown("dialog", "Add site"))
        for name, text in [("Site URL or domain", site), ("Login page URL (optional)", ""),
                            ("Username", username), ("Password", password)]:
            self.type_into(find(dialog, field(name)), text)
        self.finish(dialog, "Save")

    def change_username(self, row, current, new):
        self.on_row("Edit", row)
        dialog = self.app.node(shown("dialog", "Edit credentials"))
        username = find(dialog, field("Username"))
        self.assertEqual(username.queryText().getText(0, -1), current)
        self.type_into(username, new)
        self.finish(dialog, "Save")

    def remove_site(self, row, site, logins):
        self.on_row("Remove site", row)
        question = self.app.node(shown("alert", "Remove site"))
        self.assertIn(f"Remove all saved data for {site}?\n\nThis removes {logins} saved logins.",
                      [label.name for label in find_all(question, by("label"))])
        self.finish(question, "Yes")

    # Tests

    async def test_a_click_on_a_row_logs_in_through_the_extension(self):
        await asyncio.to_thread(wait_for, port_open)
        extension = await pair()
        self.addAsyncCleanup(extension.close)
        # A first signed round trip: the engine counts the extension as there, so it opens only
        # the site and does not first wake a browser for the extension to start in.
        self.assertTrue(await extension.is_answered())

        logins = [
            ("example.com, ann", "example.com", "", "https://example.com", "ann", "first-secret"),
            ("other.org, carl", "other.org", "https://other.org/signin",
             "https://other.org/signin", "carl", "third-secret"),
        ]
        addresses = []
        for row, domain, login_url, address, username, password in logins:
            with self.subTest(row):
                await asyncio.to_thread(lambda: self.app.click(self.row(row)))
                login = json.loads(await extension.receive_text())
                self.assertEqual(login, {"action": "login", "domain": domain,
                                         "login_url": login_url})
                creds = json.loads(await extension.request({"action": "getcreds",
                                                            "domain": domain}))
                self.assertEqual(creds, {"action": "creds", "domain": domain,
                                         "username": username, "password": password})
                addresses.append(address)
                await asyncio.to_thread(self.eventually_equal, self.opened, addresses)
        # Logging in changes nothing that is saved.
        self.assertEqual(self.saved_logins(), summary(LOGINS))

    def test_show_my_password_reveals_the_login_of_the_row(self):
        # Two rows of one site are two accounts: the second row shows its own.
        self.on_row("Show My Password", "example.com, bob")
        dialog = self.app.node(shown("dialog", "Credentials"))
        self.assertIsNotNone(find(dialog, by("label", "example.com")))
        self.assertEqual({name: find(dialog, field(name)).queryText().getText(0, -1)
                          for name in ("Username", "Password")},
                         {"Username": "bob", "Password": "second-secret"})
        self.finish(dialog, "Close")
        # One click performed one action: the mode is disarmed again.
        wait_for(lambda: find(self.frame, shown("push button", "Cancel")) is None)

    def test_add_edit_and_remove_are_saved_to_the_vault_file(self):
        newsite = {"domain": "newsite.com", "username": "nina", "password": "new-secret",
                   "login_url": "https://newsite.com"}
        second = {"domain": "other.org", "username": "cora", "password": "cora-secret",
                  "login_url": "https://other.org"}
        renamed = dict(LOGINS[1], username="bobby")
        steps = [
            ("add a site without a login page", lambda: self.add_site(
                "newsite.com", "nina", "new-secret"), LOGINS + [newsite]),
            ("add a second account to a site, keeping the first", lambda: self.add_site(
                "other.org", "cora", "cora-secret"), LOGINS + [newsite, second]),
            ("change the username of the second row's account, keeping its password",
             lambda: self.change_username("example.com, bob", "bob", "bobby"),
             [LOGINS[0], renamed] + LOGINS[2:] + [newsite, second]),
            ("remove a site with all its logins",
             lambda: self.remove_site("example.com, ann", "example.com", 3),
             [LOGINS[3], newsite, second]),
        ]
        # Each step starts from what the one before left.
        for step, act, logins in steps:
            act()
            self.eventually_equal(self.saved_logins, summary(logins), step)
            self.eventually_equal(self.rows, row_names(logins), step)

    def import_csv(self, text):
        """Settings → "Import passwords…" → the file → "Import", as a new user moving in."""
        with tempfile.NamedTemporaryFile("w", suffix=".csv", delete=False) as f:
            f.write(text)
        self.addCleanup(os.unlink, f.name)
        self.app.press(self.app.node(by("page tab", "Settings")))
        self.app.press(self.button("Import passwords…"))
        chooser = self.app.node(shown("dialog", "Import passwords"))
        find(chooser, by("text", "File name:")).queryEditableText().setTextContents(f.name)
        open_button = find(chooser, by("push button", "Open"))
        wait_for(lambda: enabled(open_button))
        self.app.press(open_button)
        summary_box = self.app.node(shown("alert", "Import passwords"))
        text = "\n".join(label.name for label in find_all(summary_box, by("label")))
        self.finish(summary_box, "Import")
        self.app.press(self.app.node(by("page tab", "Vault")))
        return text

    def test_imported_logins_are_found_by_search_and_a_generated_password_is_saved(self):
        summary_text = self.import_csv(
            "name,url,username,password,note\n"
            "Shop,https://shop.example.net/login,erin,erin-secret,\n"
            "Example,https://example.com/,ann,first-secret,\n")
        self.assertIn("New: 1 login", summary_text)
        self.assertIn("Already saved: 1 login", summary_text)
        erin = {"domain": "example.net", "username": "erin", "password": "erin-secret",
                "login_url": "https://shop.example.net/login"}
        self.eventually_equal(self.saved_logins, summary(LOGINS + [erin]))

        search = self.app.node(shown("text", "Search"))
        self.type_into(search, "EXAMPLE")
        self.eventually_equal(self.rows, row_names(LOGINS[:3] + [erin]))
        self.app.node(shown("label", "4 of 5"))
        self.type_into(search, "erin")
        self.eventually_equal(self.rows, row_names([erin]))
        self.type_into(search, "")
        self.eventually_equal(self.rows, row_names(LOGINS + [erin]))

        self.app.press(self.button("Add site"))
        dialog = self.app.node(shown("dialog", "Add site"))
        self.type_into(find(dialog, field("Site URL or domain")), "newsite.com")
        self.type_into(find(dialog, field("Username")), "nina")
        self.app.press(find(dialog, by("push button", "Generate password")))
        # Shown once generated: the field reads back the password itself.
        password = find(dialog, field("Password"))
        made = wait_for(lambda: password.getRoleName() == "text"
                        and password.queryText().getText(0, -1))
        self.assertEqual(len(made), 20)
        self.finish(dialog, "Save")
        newsite = {"domain": "newsite.com", "username": "nina", "password": made,
                   "login_url": "https://newsite.com"}
        self.eventually_equal(self.saved_logins, summary(LOGINS + [erin, newsite]))


if __name__ == "__main__":
    unittest.main()
