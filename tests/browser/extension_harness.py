"""What every browser test starts from: the test pages, a real engine (tests/tools/engine_host,
which approves the extension's ID through TL_PAIR_ALLOWLIST unless a test says otherwise) on the
product's port 8765, where the extension as shipped connects by itself, and Chromium with the
extension. Nothing stands between the browser and the engine.

The engine host reports the programs its launcher would start instead of starting them; the
tests start exactly those commands, with a directory first on PATH whose `chromium` and
`google-chrome` hand the address to the test's browser (open_in_test_browser.py).
"""
import asyncio
import json
import os
import stat
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "interop"))

from devtools import EXTENSION_ID, EXTENSION_ORIGIN, PATIENCE, Chromium, quiet_event_loop  # noqa: E402
from extension_peer import EngineProcess  # noqa: E402
from site_server import RESOLVER_RULES, SiteServer  # noqa: E402

OPTIONS_URL = f"{EXTENSION_ORIGIN}/pages/options.html"
POPUP_URL = f"{EXTENSION_ORIGIN}/pages/popup.html"
ENGINE_PORT = 8765


# What a test page's own script saw of its fields (pages/page_watch.js), in the page or its frame.
SEEN = "window.seen"
SEEN_IN_FRAME = "document.getElementById('frame').contentWindow.seen"
# A test page's login form was sent and the page it is sent to has loaded.
LANDED = "location.pathname.endsWith('welcome.html') && document.readyState === 'complete'"


async def type_login(page, username, password):
    """The user types a login into a test page's form and clicks its sign-in button."""
    await page.type_into("document.getElementById('user')", username)
    await page.type_into("document.getElementById('pass')", password)
    await page.click("#submit")


def entry(domain, username, password, login_url="", display_name=""):
    return {"id": f"{domain}-{username}", "domain": domain, "username": username,
            "password": password, "display_name": display_name, "login_url": login_url,
            "notes": "", "created": 1, "updated": 1, "collections": []}


def vault(*entries, capture_confirm=False):
    return {"version": 1, "created": 1, "updated": 1, "entries": list(entries),
            "collections": [], "settings": {"capture_confirm": capture_confirm}}


async def stored_pairing(page):
    """The pairing as the extension keeps it, read the way its own pages read it (`page` is one
    of them)."""
    return await page.evaluate(
        f"import('{EXTENSION_ORIGIN}/lib/pairing_store.js').then((store) => store.loadPairing())")


def browser_launchers():
    """A directory holding `chromium` and `google-chrome` that open their addresses in the
    test's browser."""
    folder = tempfile.TemporaryDirectory()
    script = os.path.join(HERE, "open_in_test_browser.py")
    for name in ("chromium", "google-chrome"):
        path = os.path.join(folder.name, name)
        with open(path, "w", encoding="utf-8") as f:
            f.write(f'#!/bin/sh\nexec /usr/bin/python3 "{script}" "$@"\n')
        os.chmod(path, stat.S_IRWXU)
    return folder


class BrowserCase(unittest.IsolatedAsyncioTestCase):
    approved = True  # the engine approves the extension's ID (TL_PAIR_ALLOWLIST)
    engine_env = {}
    secrets_in_tests = ()

    async def asyncSetUp(self):
        quiet_event_loop()
        self.site = SiteServer()
        self.addCleanup(self.site.stop)
        self.launchers = browser_launchers()
        self.addCleanup(self.launchers.cleanup)
        self.path = f"{self.launchers.name}:{os.environ.get('PATH', '/usr/bin:/bin')}"
        env = {"TALVANE_FIRST_RUN_PAIRING_SEC": "off", "TALVANE_DEV_LOGGING": "1",
               "PATH": self.path}
        if self.approved:
            env["TL_PAIR_ALLOWLIST"] = EXTENSION_ID
        env.update(self.engine_env)
        self.engine = EngineProcess("--idle-check-ms", "500", env=env, port=ENGINE_PORT)
        self.addCleanup(self.stop_engine)
        self.secrets = self.engine.secrets()
        self.started = 0
        self.browser = await Chromium(RESOLVER_RULES).start()
        self.addAsyncCleanup(self.browser.stop)
        self.options = await self.browser.open(OPTIONS_URL)
        if self.approved:
            await self.wait_paired()

    def stop_engine(self):
        self.assertEqual(self.engine.stop(), 0)
        # Developer logging was on: still no secret may reach the engine's log.
        log = "\n".join(self.engine.log)
        for secret in [*self.secrets_in_tests, self.secrets["ws_token"], self.secrets["msg_hmac_key"]]:
            self.assertNotIn(secret, log)

    async def wait_paired(self, by=None):
        await self.options.wait_for("document.body.dataset.pairing === 'paired'")
        if by:
            self.assertIn("pairing blob" if by == "blob" else "Paired.",
                          await self.options.evaluate("document.getElementById('pairing').textContent"))

    async def stored_pairing(self):
        return await stored_pairing(self.options)

    async def engine_wait(self, condition):
        await asyncio.to_thread(self.engine.wait_for, condition)

    async def new_events(self, evt, count=1):
        """The next `count` events of that kind after those the test has taken."""
        taken = getattr(self, "_taken", {})
        self._taken = taken
        seen = taken.get(evt, 0)
        await self.engine_wait(lambda: len(self.engine.events_of(evt)) >= seen + count)
        taken[evt] = seen + count
        return [{k: v for k, v in e.items() if k != "evt"}
                for e in self.engine.events_of(evt)[seen:seen + count]]

    def untaken_events(self, evt):
        """The events of that kind that came after those the test has taken."""
        return self.engine.events_of(evt)[getattr(self, "_taken", {}).get(evt, 0):]

    async def start_what_the_engine_starts(self, count):
        """Runs the next `count` commands the engine's launcher started, as it would have."""
        await self.engine_wait(lambda: len(self.engine.started) >= self.started + count)
        commands = self.engine.started[self.started:self.started + count]
        self.started += count
        env = dict(os.environ, PATH=self.path, TALVANE_TEST_DEVTOOLS=self.browser.url)
        for command in commands:
            await asyncio.to_thread(subprocess.run, command, env=env, check=True, timeout=PATIENCE)
        return commands

    async def tab_id(self, url_part):
        """The browser's own id of the tab showing url_part, as the extension knows it."""
        return await self.options.evaluate(
            "chrome.tabs.query({}).then((tabs) => tabs.find((t) => (t.url || '').includes("
            + json.dumps(url_part) + ")).id)")
