"""A web page in the same browser, on another origin or on the engine's own host, opens a
WebSocket to the engine: the handshake is refused with HTTP 403 and the page learns nothing, not
even whether the extension is installed; the extension's own connection is untouched."""
import asyncio
import json
import sys
import unittest
import urllib.parse

from devtools import EXTENSION_ID, wait_until
from extension_harness import BrowserCase


class WebPageRefused(BrowserCase):
    async def test_pages_cannot_reach_the_engine_or_the_extension(self):
        port = self.engine.port
        connected = len(self.engine.events_of("ws"))
        pairs = len(self.engine.events_of("pair"))
        allowlist = json.loads(self.engine.command("secrets"))["pair_allowlist"]
        cases = [
            # page host, address the page opens
            ("evil.test", f"ws://127.0.0.1:{port}"),
            ("evil.test", f"ws://localhost:{port}"),
            ("evil.test", f"ws://evil.test:{port}"),  # a name that resolves to the loopback address
            ("127.0.0.1", f"ws://127.0.0.1:{port}"),  # a page on the engine's own host
        ]
        for host, target in cases:
            with self.subTest(page=host, target=target):
                query = urllib.parse.urlencode({"target": target, "ext": EXTENSION_ID})
                page = await self.browser.open(self.site.http_url(host, f"ws_probe.html?{query}"))
                learned = await page.wait_for(
                    "window.learned.closed && window.learned.extensionFile && window.learned")
                self.assertEqual(learned, {"opened": False, "messages": [], "closed": {"code": 1006, "reason": ""},
                                           "errors": 1, "extensionFile": "refused"})
                # The browser's own account of the handshake: the engine answered 403.
                async def refusal_logged():
                    return [e["text"] for e in page.log if target in e["text"] and "403" in e["text"]]
                await wait_until(refusal_logged, what="the browser's report of the refused handshake")
                await page.close()
        # The engine never admitted any of them; the extension's connection is still the only one.
        await asyncio.sleep(1)  # something that does not happen: a short look
        self.assertEqual(len(self.engine.events_of("ws")), connected)
        self.assertEqual(len(self.engine.events_of("pair")), pairs)
        self.assertEqual(json.loads(self.engine.command("secrets"))["pair_allowlist"], allowlist)
        self.assertTrue(await self.options.evaluate("document.body.dataset.pairing === 'paired'"))


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
