"""The real talvane program and the extension in a real Chromium, end to end on one device: a
click on a Vault row in Talvane's window opens the row's site in the browser, where the
extension fills the row's login in; a login the user types into a page lands in the vault file
on disk (read back here with the vault's own reading), at once or once the user says so in the
page; and once Talvane has stopped, another program on its port learns no password the user
types and fills no page.

Runs in a desktop session of its own (tests/gui/with_desktop_session.sh): Talvane's window is
read and operated through the accessibility tree, and its launcher opens addresses in the test's
browser (open_in_test_browser.py)."""
import asyncio
import json
import os
import sys
import tempfile
import unittest

from desktop_talvane import (extension_status, in_thread, port_open, saved_vault, seed_device,
                             start_talvane)
from desktop_app import by, checked, shown  # noqa: E402 (on the path desktop_talvane sets)
from devtools import EXTENSION_ID, Chromium, quiet_event_loop, wait_until
from extension_harness import (ENGINE_PORT, LANDED, OPTIONS_URL, SEEN, SEEN_IN_FRAME,
                               browser_launchers, entry, stored_pairing, type_login)
from site_server import RESOLVER_RULES, SiteServer
from stand_in_engine import StandInEngine

SAVED = ("saved-secret-ann", "saved-secret-carl")
TYPED = ("typed-secret-1", "typed-secret-2", "typed-secret-3", "typed-secret-4")
CONFIRM_CAPTURES = "Require confirmation before saving new captures"


class WithTalvane(unittest.IsolatedAsyncioTestCase):
    """A set-up device that approves the extension, Chromium with the extension, and talvane,
    whose launcher opens addresses in that Chromium; the extension has paired with it."""

    async def asyncSetUp(self):
        quiet_event_loop()
        self.site = SiteServer()
        self.addCleanup(self.site.stop)
        self.record = seed_device([
            entry("example.com", "ann", SAVED[0], self.login_page()),
            entry("wiki.corp", "carl", SAVED[1],
                  self.site.http_url("wiki.corp", "login_in_frame.html")),
        ], allowlist=[EXTENSION_ID])
        launchers = browser_launchers()
        self.addCleanup(launchers.cleanup)
        # The program's logs, and its preferences (the tab it last showed, say): this test's own.
        logs, config = tempfile.TemporaryDirectory(), tempfile.TemporaryDirectory()
        self.addCleanup(logs.cleanup)
        self.addCleanup(config.cleanup)
        self.browser = await Chromium(RESOLVER_RULES).start()
        self.addAsyncCleanup(self.browser.stop)
        self.options = await self.browser.open(OPTIONS_URL)
        self.app = start_talvane(logs.name, env={
            "XDG_CONFIG_HOME": config.name, "TALVANE_TEST_DEVTOOLS": self.browser.url,
            "PATH": f"{launchers.name}:{os.environ.get('PATH', '/usr/bin:/bin')}"})
        self.addCleanup(self.app.stop)
        await wait_until(in_thread(port_open), what="talvane listening on 8765")
        await self.options.wait_for("document.body.dataset.pairing === 'paired'")
        await wait_until(in_thread(lambda: extension_status(self.app) == "Extension connected"),
                         what="the desktop's extension status")

    def login_page(self):
        return self.site.https_url("login.example.com", "login.html")

    async def saved_logins(self):
        """{(domain, username): password} of the vault file on disk."""
        document = await asyncio.to_thread(saved_vault, self.record)
        return {(e["domain"], e["username"]): e["password"] for e in document["entries"]}

    async def eventually_saved(self, expected):
        """Waits for the vault file to hold exactly `expected`; fails showing what it holds."""
        async def holds():
            return await self.saved_logins() == expected
        try:
            await wait_until(holds, what="the logins in the vault file")
        except AssertionError:
            self.assertEqual(await self.saved_logins(), expected)


class OneClickFromTheVaultTab(WithTalvane):
    def click_row(self, name):
        """A click on the Vault row `name`, where the click on a row means "log me in"."""
        self.app.click(self.app.node(shown("table cell", name)))

    async def test_a_click_on_a_row_opens_its_site_and_the_extension_fills_its_login(self):
        cases = [
            # row, page marker, where the page's script sees the fields, login
            ("example.com, ann", "login.example.com", SEEN, ("ann", SAVED[0])),
            ("wiki.corp, carl", "wiki.corp", SEEN_IN_FRAME, ("carl", SAVED[1])),
        ]
        for row, marker, seen, (username, password) in cases:
            with self.subTest(row):
                await asyncio.to_thread(self.click_row, row)
                page = await self.browser.page_showing(marker)
                await page.wait_for(f"{seen}.change.pass === {password!r}")
                self.assertEqual(await page.evaluate(seen), {
                    "input": {"user": username, "pass": password},
                    "change": {"user": username, "pass": password}})
                await page.close()
        # Logging in changes nothing that is saved.
        self.assertEqual(await self.saved_logins(), {("example.com", "ann"): SAVED[0],
                                                     ("wiki.corp", "carl"): SAVED[1]})


class TypedLoginSaved(WithTalvane):
    def confirm_captures(self):
        """Settings → "Require confirmation before saving new captures", as a screen reader
        turns it on."""
        self.app.press(self.app.node(by("page tab", "Settings")))
        switch = self.app.node(shown("check box", CONFIRM_CAPTURES))
        self.assertFalse(checked(switch))
        self.app.act(switch, "Toggle")

    async def confirmation_saved(self):
        document = await asyncio.to_thread(saved_vault, self.record)
        return document.get("settings", {}).get("capture_confirm") is True

    async def test_a_typed_login_lands_in_the_vault_file(self):
        cases = [
            # name, confirmation setting, username, password, what the user answers in the page
            ("a new account, saved at once", False, "nina", TYPED[0], None),
            ("a changed password, saved once the user says Update", False,
             "ann", TYPED[1], "Update"),
            ("a new account with confirmation on, saved once the user says Save", True,
             "otto", TYPED[2], "Save"),
        ]
        saved = await self.saved_logins()
        for name, confirm, username, password, answer in cases:
            with self.subTest(name):
                if confirm:
                    await asyncio.to_thread(self.confirm_captures)
                    await wait_until(self.confirmation_saved, what="the setting in the vault file")
                page = await self.browser.open(self.login_page())
                await type_login(page, username, password)
                await page.wait_for(LANDED)
                if answer:
                    async def asked():
                        return answer in await page.shadow_buttons()
                    await wait_until(asked, what=f"{answer!r} in the page")
                    # The login waits for the user's answer: nothing is saved before it.
                    self.assertEqual(await self.saved_logins(), saved)
                    await page.click_shadow_button(answer)
                saved[("example.com", username)] = password
                await self.eventually_saved(saved)
                await page.close()


class PortTakenOver(WithTalvane):
    """Talvane stops and a program of the test's own (stand_in_engine.py) takes its port: it
    grants no claim with Talvane's keys and cannot sign as Talvane, whatever else it does."""

    async def test_a_program_on_talvanes_port_learns_no_password_and_fills_no_page(self):
        await asyncio.to_thread(self.app.stop)
        await self.options.wait_for("document.body.dataset.connection !== 'connected'")
        rogue = StandInEngine(ENGINE_PORT)
        rogue.grants = False
        await rogue.start()
        self.addAsyncCleanup(rogue.stop)

        def overheard_token():
            rogue.token = rogue.received[0]["ws_token"]
            rogue.grants = True

        cases = [
            # name, what the program does next, where the extension's pairing ends up
            ("it refuses the claim and cannot answer the stored pairing's signed check",
             None, "rejected"),
            ("it grants the claim with the token it overheard and a key of its own",
             overheard_token, "keys_changed"),
        ]
        settled = "paired"  # with Talvane
        for number, (name, change, pairing) in enumerate(cases):
            with self.subTest(name):
                if change:
                    change()
                    await rogue.drop_connections()
                # The extension has settled with the program, however it did.
                settled = await self.options.wait_for(
                    "['paired', 'rejected', 'keys_changed'].includes(document.body.dataset.pairing)"
                    f" && document.body.dataset.pairing !== {settled!r}"
                    " && document.body.dataset.pairing")
                # The user signs in on a page of the site...
                typed = await self.browser.open(self.login_page())
                await type_login(typed, f"user-{number}", TYPED[number])
                await typed.wait_for(LANDED)
                # ...and the program starts a one-click login for it, as Talvane would.
                await rogue.announce_login("example.com")
                page = await self.browser.open(self.login_page())
                # Something that does not happen: a short look is enough, a slow machine can only
                # make it pass.
                await asyncio.sleep(3)
                # It heard the extension's claims and its signed check of the stored pairing, and
                # nothing else: no login to save, no request for one, and no password anywhere.
                self.assertLessEqual({json.loads(text).get("action") for text in rogue.heard},
                                     {"pair_claim", "entry_exists"})
                for text in rogue.heard:
                    for secret in (*TYPED, *SAVED, self.record["msg_hmac_key"]):
                        self.assertNotIn(secret, text)
                self.assertEqual(await page.evaluate(SEEN), {"input": {}, "change": {}})
                self.assertEqual(await page.evaluate(
                    "['user', 'pass'].map((id) => document.getElementById(id).value)"), ["", ""])
                self.assertEqual(settled, pairing)
                await page.close()
                await typed.close()
        # The extension still holds Talvane's keys, not the program's.
        self.assertEqual(await stored_pairing(self.options), {
            "ws_token": self.record["ws_token"], "hmac_key": self.record["msg_hmac_key"],
            "by": "claim"})


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
