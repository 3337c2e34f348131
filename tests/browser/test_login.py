"""One-click login and the popup in a real Chromium against the real engine: the engine's
launcher opens the login page in the browser, the extension fills it (choosing among accounts
where the user picks one) and the page's own script sees the values; pages of another site,
public pages over plain http and tabs of the site that were open before are never filled."""
import asyncio
import sys
import unittest

from extension_harness import POPUP_URL, SEEN, SEEN_IN_FRAME, BrowserCase, entry, vault

PASSWORDS = ("pw-ann", "pw-bob", "pw-carl")


class OneClickLogin(BrowserCase):
    secrets_in_tests = PASSWORDS

    async def test_the_launcher_opens_the_page_and_the_extension_fills_it(self):
        site = self.site
        cases = [
            # name, entries, site domain, account to pick (None: only one), page marker, seen
            ("one account, loopback page over http",
             [entry("127.0.0.1", "ann", "pw-ann", site.http_url("127.0.0.1", "login.html"))],
             "127.0.0.1", None, "127.0.0.1", SEEN, ("ann", "pw-ann")),
            ("two accounts on a subdomain over https, the second one picked",
             [entry("example.com", "ann", "pw-ann", site.https_url("login.example.com", "login.html"),
                    display_name="Example"),
              entry("example.com", "bob", "pw-bob", display_name="Example")],
             "example.com", "Example bob", "login.example.com", SEEN, ("bob", "pw-bob")),
            ("login form in a frame of the page's own origin, intranet host",
             [entry("wiki.corp", "carl", "pw-carl", site.http_url("wiki.corp", "login_in_frame.html"))],
             "wiki.corp", None, "wiki.corp", SEEN_IN_FRAME, ("carl", "pw-carl")),
        ]
        for name, entries, domain, pick, marker, seen, (username, password) in cases:
            with self.subTest(name):
                self.engine.set_vault(vault(*entries))
                self.assertEqual(self.engine.command(f"trigger {domain}"), "true")
                [command] = await self.start_what_the_engine_starts(1)
                self.assertEqual(command[1], entries[0]["login_url"])
                page = await self.browser.page_showing(marker)
                if pick:
                    await page.click_shadow_button(pick)
                await page.wait_for(f"{seen}.change.pass === {password!r}")
                self.assertEqual(await page.evaluate(seen), {
                    "input": {"user": username, "pass": password},
                    "change": {"user": username, "pass": password}})
                [sent] = await self.new_events("fill", 1)
                self.assertEqual(sent, {"status": "sent", "domain": domain, "username": username})
                await page.close()

    async def test_another_site_and_plain_http_are_never_filled(self):
        site = self.site
        right_page = site.https_url("login.example.com", "login.html")
        cases = [
            ("public site over plain http", site.http_url("www.example.com", "login.html"), "www.example.com"),
            ("login address on another site", site.https_url("evil.test", "login.html"), "evil.test"),
        ]
        for name, login_url, marker in cases:
            with self.subTest(name):
                self.engine.set_vault(vault(entry("example.com", "ann", "pw-ann", login_url)))
                self.engine.command("trigger example.com")
                await self.start_what_the_engine_starts(1)
                page = await self.browser.page_showing(marker)
                # Something that does not happen: a short look is enough, a slow machine can
                # only make it pass.
                await asyncio.sleep(3)
                self.assertEqual(await page.evaluate(SEEN), {"input": {}, "change": {}})
                self.assertEqual(await page.evaluate("document.getElementById('pass').value"), "")
                self.assertEqual(self.untaken_events("fill"), [])
                # The extension still holds the login for its own site: the right page gets it.
                right = await self.browser.open(right_page)
                await right.wait_for(f"{SEEN}.change.pass === 'pw-ann'")
                self.assertEqual((await self.new_events("fill", 1))[0]["status"], "sent")
                await right.close()
                await page.close()

    async def test_only_the_tab_the_login_opens_is_filled(self):
        site = self.site
        self.engine.set_vault(vault(entry("example.com", "ann", "pw-ann",
                                          site.https_url("login.example.com", "login.html?one-click"))))
        earlier = await self.browser.open(site.https_url("login.example.com", "login.html?earlier"), background=True)
        self.engine.command("trigger example.com")
        await self.start_what_the_engine_starts(1)
        page = await self.browser.page_showing("one-click")
        await page.wait_for(f"{SEEN}.change.pass === 'pw-ann'")
        self.assertEqual(await self.new_events("fill", 1),
                         [{"status": "sent", "domain": "example.com", "username": "ann"}])
        # The tab of the site that was open in the background got nothing, and asked for nothing.
        self.assertEqual(await earlier.evaluate(SEEN), {"input": {}, "change": {}})
        self.assertEqual(self.untaken_events("fill"), [])


class Popup(BrowserCase):
    secrets_in_tests = PASSWORDS

    async def open_popup_for(self, marker):
        return await self.browser.open(f"{POPUP_URL}?tab={await self.tab_id(marker)}")

    async def test_the_popup_lists_the_sites_accounts_and_fills_the_chosen_one(self):
        self.engine.set_vault(vault(entry("example.com", "ann", "pw-ann", display_name="Example"),
                                    entry("example.com", "bob", "pw-bob", display_name="Example Work"),
                                    entry("example.org", "eve", "pw-carl")))
        page = await self.browser.open(self.site.https_url("login.example.com", "login.html"))
        popup = await self.open_popup_for("login.example.com")
        await popup.wait_for("document.querySelectorAll('#accounts button').length === 2")
        self.assertEqual(await popup.evaluate(
            "[...document.querySelectorAll('#accounts button')].map((b) => [...b.children].map((c) => c.textContent))"),
            [["Example", "ann"], ["Example Work", "bob"]])
        self.assertEqual(await popup.evaluate("document.getElementById('site').textContent"), "login.example.com")
        await popup.click("#accounts li:nth-child(2) button")
        await page.wait_for(f"{SEEN}.change.pass === 'pw-bob'")
        self.assertEqual(await page.evaluate("document.getElementById('user').value"), "bob")
        self.assertEqual((await self.new_events("authorize", 1))[0]["username"], "bob")

    async def test_the_popup_offers_nothing_on_a_public_page_over_plain_http(self):
        self.engine.set_vault(vault(entry("example.com", "ann", "pw-ann")))
        await self.browser.open(self.site.http_url("www.example.com", "login.html"))
        popup = await self.open_popup_for("www.example.com")
        await popup.wait_for("document.getElementById('state').textContent.includes('not secure')")
        self.assertEqual(await popup.evaluate("document.querySelectorAll('#accounts button').length"), 0)
        self.assertEqual(self.engine.events_of("peek"), [])


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
