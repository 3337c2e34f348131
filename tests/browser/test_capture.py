"""Logins typed into web pages, captured by the extension in a real Chromium and saved by the
real engine into its vault file (decrypted here); with confirmation on, the review shows in the
page, out of the page's reach, and only Save stores the login."""
import asyncio
import sys
import unittest

from devtools import wait_until
from extension_harness import BrowserCase, vault

TYPED = ("typed-secret-1", "typed-secret-2", "typed-secret-3", "typed-secret-4")


class Capture(BrowserCase):
    secrets_in_tests = TYPED

    async def type_login(self, page, username, password):
        await page.type_into("document.getElementById('user')", username)
        await page.type_into("document.getElementById('pass')", password)
        await page.click("#submit")

    def saved(self, domain):
        return [(e["username"], e["password"], e["login_url"])
                for e in self.engine.vault_file()["entries"] if e["domain"] == domain]

    async def test_typed_logins_are_saved_into_the_vault_file(self):
        site = self.site
        cases = [
            # name, page, username, password, domain, stored login page
            ("form submitted over https", site.https_url("login.example.com", "login.html?next=1#top"),
             "ann@example.com", TYPED[0], "example.com", site.https_url("login.example.com", "login.html")),
            ("script-driven, then another page", site.http_url("127.0.0.1", "script_login.html"),
             "bob", TYPED[1], "127.0.0.1", site.http_url("127.0.0.1", "script_login.html")),
            ("script-driven, then another address of the same page",
             site.http_url("wiki.corp", "script_login.html?spa"), "carl", TYPED[2], "wiki.corp",
             site.http_url("wiki.corp", "script_login.html")),
        ]
        for name, url, username, password, domain, login_url in cases:
            with self.subTest(name):
                page = await self.browser.open(url)
                await self.type_login(page, username, password)
                self.assertEqual(await self.new_events("capture", 1), [
                    {"status": "enqueued", "domain": domain, "username": username,
                     "has_login_url": True, "via": "auto"}])
                await self.new_events("vault_changed", 1)
                self.assertEqual(self.saved(domain), [(username, password, login_url)])
                await page.close()

    async def test_a_sign_in_click_that_stays_on_the_page_reports_nothing(self):
        page = await self.browser.open(self.site.http_url("127.0.0.1", "script_login.html?stay"))
        await self.type_login(page, "dora", TYPED[3])
        await page.wait_for("document.getElementById('message').textContent !== ''")
        await asyncio.sleep(3)  # something that does not happen: a short look
        self.assertEqual(self.untaken_events("capture"), [])


class CaptureReview(BrowserCase):
    secrets_in_tests = TYPED

    async def asyncSetUp(self):
        await super().asyncSetUp()
        self.engine.set_vault(vault(capture_confirm=True))

    async def submit_and_review(self, username, password):
        page = await self.browser.open(self.site.https_url("login.example.com", "login.html"))
        await page.type_into("document.getElementById('user')", username)
        await page.type_into("document.getElementById('pass')", password)
        await page.click("#submit")
        self.assertEqual((await self.new_events("capture", 1))[0]["status"], "review-sent")
        await page.wait_for("location.pathname.endsWith('welcome.html') && document.readyState === 'complete'")
        async def review_shown():
            return "Save" in await page.shadow_buttons()
        await wait_until(review_shown, what="the review panel")
        return page

    async def test_the_review_shows_in_the_page_and_save_stores_the_login(self):
        page = await self.submit_and_review("ann", TYPED[0])
        # The page (which hides every div and button it can) learns nothing of the panel.
        spy = await page.evaluate("window.spy")
        self.assertGreaterEqual(spy["added"], 1)
        self.assertEqual(set(spy["shadowRoots"]), {None})
        self.assertFalse(any("ann" in text or "example.com" in text for text in spy["text"]), spy)
        self.assertNotIn("ann", await page.evaluate("document.documentElement.innerText"))
        await page.click_shadow_button("Save")
        self.assertEqual((await self.new_events("capture", 1))[0]["via"], "confirm")
        await self.new_events("vault_changed", 1)
        self.assertEqual([(e["domain"], e["username"], e["password"]) for e in self.engine.vault_file()["entries"]],
                         [("example.com", "ann", TYPED[0])])
        self.assertEqual(await page.shadow_buttons(), {})

    async def test_dismiss_stores_nothing(self):
        page = await self.submit_and_review("bob", TYPED[1])
        await page.click_shadow_button("Dismiss")
        # The panel is gone and nothing was sent: the engine saved nothing.
        self.assertEqual(await page.shadow_buttons(), {})
        await asyncio.sleep(3)  # something that does not happen: a short look
        self.assertEqual(self.untaken_events("capture"), [])
        self.assertEqual(self.engine.vault()["entries"], [])


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
