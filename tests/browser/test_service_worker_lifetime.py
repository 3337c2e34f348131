"""The extension's service worker over time in a real Chromium: it stays alive and connected
through more than 70 s of idleness (Chromium stops an idle worker after about 30 s; the signed
pings keep it, and keep the engine's idle rule from closing the connection), and it connects and
pairs again by itself after Talvane restarts.

The idleness is real time, because the worker's lifetime is Chromium's own clock; the engine's
clock is moved by the test. Runs in a desktop session of its own (the restart uses the real
talvane program on its fixed port)."""
import asyncio
import sys
import tempfile
import unittest

from desktop_talvane import extension_status, in_thread, port_open, seed_device, start_talvane
from devtools import EXTENSION_ID, Chromium, quiet_event_loop, wait_until
from extension_harness import OPTIONS_URL, BrowserCase


class IdleConnection(BrowserCase):
    async def test_an_idle_worker_stays_connected_and_its_pings_count(self):
        self.assertIsNotNone(await self.browser.service_worker())
        await self.options.close()  # no page of the extension stays open
        closed = len([e for e in self.engine.events_of("ws") if e["status"] == "closed"])
        # The engine's clock stands still while real time passes, so the engine's idle rule
        # (180 s without an accepted signed message) is driven by the advances below; the
        # extension's timestamps follow real time, and the advances keep the two within the
        # 120 s the engine accepts.
        await asyncio.sleep(35)  # real idleness: longer than Chromium lets an idle worker live
        self.engine.advance(100)
        await asyncio.sleep(35)  # at least one ping lands after the advance
        self.engine.advance(85)  # 185 s since admission, 85 s since that ping
        await asyncio.sleep(3)  # six idle checks: something that does not happen, a short look
        self.assertEqual(len([e for e in self.engine.events_of("ws") if e["status"] == "closed"]), closed)
        self.assertIsNotNone(await self.browser.service_worker())
        # And the connection still serves: the options page finds it paired at once.
        self.options = await self.browser.open(OPTIONS_URL)
        await self.wait_paired()


class TalvaneRestart(unittest.IsolatedAsyncioTestCase):
    async def test_the_extension_reconnects_after_talvane_restarts(self):
        quiet_event_loop()
        seed_device([{"domain": "example.com", "username": "ann", "password": "pw-ann"}],
                    allowlist=[EXTENSION_ID])
        logs = tempfile.TemporaryDirectory()
        self.addCleanup(logs.cleanup)
        browser = await Chromium().start()
        self.addAsyncCleanup(browser.stop)
        options = await browser.open(OPTIONS_URL)
        for run in ("first start", "restart"):
            with self.subTest(run):
                app = start_talvane(logs.name)
                await wait_until(in_thread(port_open), what="talvane listening on 8765")
                await options.wait_for("document.body.dataset.pairing === 'paired'")
                await wait_until(in_thread(lambda: extension_status(app) == "Extension connected"),
                                 what="the desktop's extension status")
                app.stop()
                await options.wait_for("document.body.dataset.connection !== 'connected'")


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
