"""A web page in the same browser, on another origin or on the engine's own host, opens a
WebSocket to the engine: the handshake is refused with HTTP 403 and the page learns nothing, not
even whether the extension is installed; the extension's own connection is untouched. Even the
extension's own content script, which a page's renderer holds, can neither read the pairing nor
move the extension to another address."""
import asyncio
import json
import sys
import unittest
import urllib.parse

from devtools import EXTENSION_ID, wait_until
from extension_harness import POPUP_URL, BrowserCase

# Run in the extension's content-script world of a page: everything it can reach of the
# extension's state, after asking the service worker everything it can ask and pointing local
# storage at another port.
REACH_FROM_CONTENT_SCRIPT = """(async () => {
  await chrome.storage.local.set({ port: 1 });
  const answers = [];
  for (const type of Object.values(globalThis.talvane.Msg)) {
    answers.push(await chrome.runtime.sendMessage({ type, tabId: 1, record_id: '' })
      .then((answer) => answer ?? null, () => null));
  }
  return {
    answers,
    local: await chrome.storage.local.get(null),
    session: await chrome.storage.session.get(null).then(() => 'read', () => 'refused'),
    databases: (await indexedDB.databases()).map((d) => d.name),
  };
})()"""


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

    async def test_a_content_script_cannot_reach_the_pairing_or_move_the_connection(self):
        token, key = self.secrets["ws_token"], self.secrets["msg_hmac_key"]
        self.assertEqual(await self.stored_pairing(), {"ws_token": token, "hmac_key": key, "by": "claim"})
        connections = len([e for e in self.engine.events_of("ws") if e["status"] == "connected"])
        page = await self.browser.open(self.site.https_url("login.example.com", "login.html"))
        reached = await page.evaluate_in_content_script(REACH_FROM_CONTENT_SCRIPT)
        self.assertEqual(reached["answers"], [None] * len(reached["answers"]))
        self.assertEqual(reached["local"], {"port": 1})
        self.assertEqual(reached["session"], "refused")
        self.assertEqual(reached["databases"], [])
        # The popup's signed request, made after all that, goes over the same connection.
        popup = await self.browser.open(f"{POPUP_URL}?tab={await self.tab_id('login.example.com')}")
        await popup.wait_for("document.getElementById('state').textContent.includes('no login')")
        self.assertEqual((await self.new_events("peek", 1))[0]["status"], "ok")
        self.assertEqual(len([e for e in self.engine.events_of("ws") if e["status"] == "connected"]), connections)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
