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


class HostilePages(BrowserCase):
    """Pages that try to have a login saved that the user did not give, or where the user's
    login is not the page's to give: nothing they do is saved. After each, a login typed into a
    proper page is the next thing the engine hears of."""
    secrets_in_tests = TYPED

    async def typed(self, page):
        await page.type_into("document.getElementById('user')", "mallory")
        await page.type_into("document.getElementById('pass')", TYPED[0])

    async def submit_by_script(self, page):
        await self.typed(page)
        await page.evaluate("document.getElementById('login').requestSubmit()")

    async def click_by_script(self, page):
        await self.typed(page)
        await page.evaluate("document.getElementById('submit').click()")

    async def values_by_script(self, page):
        await page.evaluate("""for (const [id, value] of [['user', 'mallory'], ['pass', 'page-chosen']]) {
          const field = document.getElementById(id);
          field.value = value;
          field.dispatchEvent(new Event('input', { bubbles: true }));
        }""")
        await page.click("#submit")

    async def typed_value_replaced_by_script(self, page):
        await self.typed(page)
        await page.evaluate("document.getElementById('pass').value = 'page-chosen'")
        await page.click("#submit")

    async def typed_and_clicked(self, page):
        await self.typed(page)
        await page.click("#submit")

    async def typed_in_frame(self, page):
        page = await self.browser.page_showing("login.example.com", kind="iframe")
        await self.typed(page)
        await page.press_enter()
        return page

    async def fence(self, number):
        """A login typed into a proper page; its capture must be the next one."""
        page = await self.browser.open(self.site.https_url("login.example.com", "login.html"))
        await page.type_into("document.getElementById('user')", f"fence-{number}")
        await page.type_into("document.getElementById('pass')", TYPED[1])
        await page.click("#submit")
        [capture] = await self.new_events("capture", 1)
        self.assertEqual((capture["status"], capture["username"]), ("enqueued", f"fence-{number}"))
        await page.close()

    async def test_what_the_user_did_not_give_is_never_saved(self):
        site = self.site
        framed = site.https_url("evil.test", "login_in_frame.html?src=" + site.https_url("login.example.com", "login.html"))
        cases = [
            # name, page, what happens there
            ("a typed login submitted by the page's script", site.https_url("login.example.com", "login.html"),
             self.submit_by_script),
            ("a typed login sent by the page's scripted click", site.https_url("login.example.com", "login.html"),
             self.click_by_script),
            ("values the page's script set", site.https_url("login.example.com", "login.html"), self.values_by_script),
            ("a typed password the page's script replaced", site.https_url("login.example.com", "login.html"),
             self.typed_value_replaced_by_script),
            ("a login typed into a frame of another origin", framed, self.typed_in_frame),
            ("a public page over plain http", site.http_url("www.example.com", "login.html"), self.typed_and_clicked),
        ]
        for number, (name, url, act) in enumerate(cases):
            with self.subTest(name):
                page = await self.browser.open(url)
                submitted = await act(page) or page
                await submitted.wait_for("location.pathname.endsWith('welcome.html') && document.readyState === 'complete'")
                await self.fence(number)
                await page.close()
        self.assertEqual({e["username"] for e in self.engine.vault_file()["entries"]},
                         {f"fence-{n}" for n in range(len(cases))})


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
