"""Logins typed into web pages, captured by the extension in a real Chromium and saved by the
real engine into its vault file (decrypted here); with confirmation on, the review shows in the
page, out of the page's reach, and only Save stores the login; a changed password is always
confirmed in the page first. Pages that try to have something saved the user did not give get
nothing saved."""
import asyncio
import json
import sys
import unittest

from devtools import wait_until
from extension_harness import LANDED, BrowserCase, entry, type_login, vault

TYPED = ("typed-secret-1", "typed-secret-2", "typed-secret-3", "typed-secret-4")
SAVED = "saved-secret"


class CaptureCase(BrowserCase):
    secrets_in_tests = (*TYPED, SAVED)

    async def fence(self, username):
        """A login typed into a proper page: its capture must be the next one the engine hears
        of, so nothing before it made one."""
        page = await self.browser.open(self.site.https_url("login.example.com", "login.html"))
        await type_login(page, username, TYPED[3])
        [capture] = await self.new_events("capture", 1)
        self.assertEqual((capture["status"], capture["username"]), ("enqueued", username))
        await self.new_events("vault_changed", 1)
        await page.close()


class Capture(CaptureCase):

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
                await type_login(page, username, password)
                self.assertEqual(await self.new_events("capture", 1), [
                    {"status": "enqueued", "domain": domain, "username": username,
                     "has_login_url": True, "via": "auto"}])
                await self.new_events("vault_changed", 1)
                self.assertEqual(self.saved(domain), [(username, password, login_url)])
                await page.close()

    async def test_a_sign_in_click_that_stays_on_the_page_reports_nothing(self):
        page = await self.browser.open(self.site.http_url("127.0.0.1", "script_login.html?stay"))
        await type_login(page, "dora", TYPED[3])
        await page.wait_for("document.getElementById('message').textContent !== ''")
        await asyncio.sleep(3)  # something that does not happen: a short look
        self.assertEqual(self.untaken_events("capture"), [])


class CaptureReview(CaptureCase):

    async def asyncSetUp(self):
        await super().asyncSetUp()
        self.engine.set_vault(vault(capture_confirm=True))

    async def submit_and_review(self, username, password):
        page = await self.browser.open(self.site.https_url("login.example.com", "login.html"))
        await type_login(page, username, password)
        self.assertEqual((await self.new_events("capture", 1))[0]["status"], "review-sent")
        await page.wait_for(LANDED)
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

    async def test_a_review_shown_again_still_saves_on_save(self):
        # The service worker may ask the page to show a review it shows already (its request
        # crossed the page's loading): the panel the second one replaces is no answer of the
        # user's, and Save on the one shown saves.
        page = await self.submit_and_review("bob", TYPED[1])
        # The first review of this browser's extension: its number is 1.
        again = {"type": "review", "id": 1, "kind": "save", "domain": "example.com",
                 "username": "bob"}
        tab = await self.tab_id("welcome.html")
        await self.options.evaluate(
            f"chrome.tabs.sendMessage({tab}, {json.dumps(again)}, {{ frameId: 0 }})")
        await page.wait_for("window.spy.added === 2")
        await page.click_shadow_button("Save")
        self.assertEqual((await self.new_events("capture", 1))[0]["via"], "confirm")
        await self.new_events("vault_changed", 1)
        self.assertEqual([(e["username"], e["password"])
                          for e in self.engine.vault_file()["entries"]], [("bob", TYPED[1])])

    async def test_dismiss_stores_nothing(self):
        page = await self.submit_and_review("bob", TYPED[1])
        await page.click_shadow_button("Dismiss")
        # The panel is gone and nothing was sent: the engine saved nothing.
        self.assertEqual(await page.shadow_buttons(), {})
        await asyncio.sleep(3)  # something that does not happen: a short look
        self.assertEqual(self.untaken_events("capture"), [])
        self.assertEqual(self.engine.vault()["entries"], [])


class PasswordUpdate(CaptureCase):
    """A typed password that differs from the one saved for the account replaces it only once
    the user says so in the page, with the confirmation setting off."""

    async def asyncSetUp(self):
        await super().asyncSetUp()
        self.engine.set_vault(vault(entry("example.com", "ann", SAVED)))

    def saved_password(self):
        return {e["username"]: e["password"] for e in self.engine.vault_file()["entries"]}.get("ann")

    async def test_a_changed_password_is_saved_only_once_the_user_confirms_it(self):
        cases = [
            # name, answer, password stored afterwards
            ("dismissed", "Dismiss", SAVED),
            ("confirmed", "Update", TYPED[0]),
        ]
        for name, answer, stored in cases:
            with self.subTest(name):
                page = await self.browser.open(self.site.https_url("login.example.com", "login.html"))
                await type_login(page, "ann", TYPED[0])
                await page.wait_for(LANDED)

                async def question():
                    return "Update saved password for ann on example.com?" in await page.shadow_text()
                await wait_until(question, what="the question in the page")
                self.assertEqual(self.untaken_events("capture"), [])  # nothing is sent before the answer
                await page.click_shadow_button(answer)
                self.assertEqual(await page.shadow_buttons(), {})
                if answer == "Update":
                    self.assertEqual((await self.new_events("capture", 1))[0]["via"], "confirm")
                    await self.new_events("vault_changed", 1)
                else:
                    await self.fence("fence")
                self.assertEqual(self.saved_password(), stored)
                await page.close()

    async def test_the_saved_password_typed_again_asks_nothing(self):
        page = await self.browser.open(self.site.https_url("login.example.com", "login.html"))
        await type_login(page, "ann", SAVED)
        self.assertIn((await self.new_events("capture", 1))[0]["status"], ("no-change", "drop-self"))
        await page.wait_for(LANDED)
        self.assertEqual(await page.shadow_buttons(), {})
        self.assertEqual(self.engine.vault()["entries"][0]["password"], SAVED)


class HostilePages(CaptureCase):
    """Pages that try to have a login saved that the user did not give, or where the user's
    login is not the page's to give: nothing they do is saved. After each, a login typed into a
    proper page is the next thing the engine hears of."""

    async def asyncSetUp(self):
        await super().asyncSetUp()
        self.engine.set_vault(vault(entry("example.com", "ann", SAVED)))

    async def typed(self, page, username="mallory"):
        await page.type_into("document.getElementById('user')", username)
        await page.type_into("document.getElementById('pass')", TYPED[0])

    async def submit_by_script(self, page):
        await self.typed(page)
        await page.evaluate("document.getElementById('login').requestSubmit()")
        await page.wait_for(LANDED)

    async def click_by_script(self, page):
        await self.typed(page)
        await page.evaluate("document.getElementById('submit').click()")
        await page.wait_for(LANDED)

    async def values_by_script(self, page):
        await page.evaluate("""for (const [id, value] of [['user', 'mallory'], ['pass', 'page-chosen']]) {
          const field = document.getElementById(id);
          field.value = value;
          field.dispatchEvent(new Event('input', { bubbles: true }));
        }""")
        await page.click("#submit")
        await page.wait_for(LANDED)

    async def typed_value_replaced_by_script(self, page):
        await self.typed(page)
        await page.evaluate("document.getElementById('pass').value = 'page-chosen'")
        await page.click("#submit")
        await page.wait_for(LANDED)

    async def typed_and_clicked(self, page):
        await self.typed(page)
        await page.click("#submit")
        await page.wait_for(LANDED)

    async def typed_in_frame(self, page):
        frame = await self.browser.page_showing("login.example.com", kind="iframe")
        await self.typed(frame)
        await frame.press_enter()
        await frame.wait_for(LANDED)

    async def click_on_covered_panel(self, page):
        # A changed password for the saved account: the update panel shows, under the cover.
        await self.typed(page, username="ann")
        await page.click("#submit")
        await page.wait_for("window.coveredAt !== undefined && performance.now() - window.coveredAt > 1000")
        await page.click_shadow_button("Update", armed=False)
        # The click reached the button and did nothing: covered all along, it never armed.
        buttons = await page.shadow_buttons()
        self.assertEqual({text: button["armed"] for text, button in buttons.items()},
                         {"Dismiss": False, "Update": False})
        # Uncovered, the panel arms and works: dismissed, it is gone.
        await page.evaluate("document.getElementById('cover').remove()")
        await page.click_shadow_button("Dismiss")
        self.assertEqual(await page.shadow_buttons(), {})

    async def test_what_the_user_did_not_give_is_never_saved(self):
        site = self.site
        login = site.https_url("login.example.com", "login.html")
        cases = [
            # name, page, what happens there
            ("a typed login submitted by the page's script", login, self.submit_by_script),
            ("a typed login sent by the page's scripted click", login, self.click_by_script),
            ("values the page's script set", login, self.values_by_script),
            ("a typed password the page's script replaced", login, self.typed_value_replaced_by_script),
            ("a login typed into a frame of another origin",
             site.https_url("evil.test", f"login_in_frame.html?src={login}"), self.typed_in_frame),
            ("a public page over plain http", site.http_url("www.example.com", "login.html"), self.typed_and_clicked),
            ("a page covering the review panel", site.https_url("login.example.com", "covering.html"),
             self.click_on_covered_panel),
        ]
        for number, (name, url, act) in enumerate(cases):
            with self.subTest(name):
                page = await self.browser.open(url)
                await act(page)
                await self.fence(f"fence-{number}")
                await page.close()
        self.assertEqual({(e["username"], e["password"]) for e in self.engine.vault_file()["entries"]},
                         {("ann", SAVED), *((f"fence-{n}", TYPED[3]) for n in range(len(cases)))})


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
