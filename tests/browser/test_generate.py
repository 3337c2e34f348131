""""Generate password" in the popup, in a real Chromium against the real engine: the new password
goes into both new-password fields of a sign-up form of the page or of a frame of its own origin,
never into a frame of another site, a login form or a public page over plain http; the popup
does not show it, the engine hears nothing of it until the user submits the form, and then the
capture saves it."""
import string
import sys
import unittest

from extension_harness import POPUP_URL, BrowserCase, vault

SYMBOLS = "!#$%&()*+,-./:;<=>?@[]^_{|}~"
FILLED = "Filled a new password."
NO_FIELD = "No new-password field on this page."
# The values of the password fields of the document that `where` names.
PASSWORDS = "[...{where}.querySelectorAll('input[type=password]')].map((field) => field.value)"


class GeneratePassword(BrowserCase):

    async def generate(self, url):
        """Presses "Generate password" in the popup for the tab showing url; the popup and what it
        then says."""
        popup = await self.browser.open(f"{POPUP_URL}?tab={await self.tab_id(url.split('://')[1])}")
        await popup.wait_for("!document.getElementById('generate').disabled")
        await popup.click("#generate")
        return popup, await popup.wait_for("document.getElementById('generated').textContent")

    def assert_generated(self, values, popup_text):
        """Both new-password fields hold the same new password, which the popup does not show."""
        password = values[0]
        self.assertEqual(values, [password, password])
        self.assertEqual(len(password), 20, password)
        for characters in (string.ascii_uppercase, string.ascii_lowercase, string.digits, SYMBOLS):
            self.assertTrue(set(password) & set(characters), password)
        self.assertLessEqual(set(password), set(string.ascii_letters + string.digits + SYMBOLS), password)
        self.assertNotIn(password, popup_text)

    async def in_page(self, page):
        return await page.evaluate(PASSWORDS.format(where="document"))

    async def in_own_frame(self, page):
        return await page.evaluate(PASSWORDS.format(where="document.getElementById('frame').contentDocument"))

    async def in_other_sites_frame(self, page):
        frame = await self.browser.page_showing("login.example.com", kind="iframe")
        return await frame.evaluate(PASSWORDS.format(where="document"))

    async def test_a_new_password_fills_only_new_password_fields_of_the_pages_own_origin(self):
        site = self.site
        signup = site.https_url("login.example.com", "signup.html")
        cases = [
            # name, page, where its password fields are, what the popup says
            ("sign-up form in a frame of the page's own origin",
             site.https_url("login.example.com", "login_in_frame.html?src=signup.html"), self.in_own_frame, FILLED),
            ("sign-up form in a frame of another site",
             site.https_url("evil.test", f"login_in_frame.html?src={signup}"), self.in_other_sites_frame, NO_FIELD),
            ("login form", site.https_url("login.example.com", "login.html"), self.in_page, NO_FIELD),
            ("sign-up form on a public page over plain http", site.http_url("www.example.com", "signup.html"),
             self.in_page, "This page is not secure (plain http on a public site): Talvane does not fill it."),
        ]
        for name, url, fields, expected in cases:
            with self.subTest(name):
                page = await self.browser.open(url)
                popup, said = await self.generate(url)
                self.assertEqual(said, expected)
                values = await fields(page)
                if expected == FILLED:
                    self.assert_generated(values, await popup.evaluate("document.documentElement.outerHTML"))
                else:
                    self.assertEqual(set(values), {""})
                await popup.close()
                await page.close()
        self.assertEqual(self.untaken_events("capture"), [])

    async def test_a_generated_password_the_user_submits_is_saved(self):
        self.engine.set_vault(vault())
        url = self.site.https_url("login.example.com", "signup.html")
        page = await self.browser.open(url)
        await page.type_into("document.getElementById('user')", "ann")
        popup, said = await self.generate(url)
        self.assertEqual(said, FILLED)
        values = await self.in_page(page)
        password = values[0]
        self.secrets_in_tests = (password,)  # the engine's log must not hold it either
        self.assert_generated(values, await popup.evaluate("document.documentElement.outerHTML"))
        # The page's own script saw the values as it sees typing.
        self.assertEqual(await page.evaluate("window.seen.input"),
                         {"user": "ann", "pass": password, "confirm": password})
        self.assertEqual(self.untaken_events("capture"), [])  # the engine hears of it only on submission
        await page.click("#submit")
        self.assertEqual(await self.new_events("capture", 1), [
            {"status": "enqueued", "domain": "example.com", "username": "ann", "has_login_url": True,
             "via": "auto"}])
        await self.new_events("vault_changed", 1)
        self.assertEqual([(e["domain"], e["username"], e["password"]) for e in self.engine.vault_file()["entries"]],
                         [("example.com", "ann", password)])


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
