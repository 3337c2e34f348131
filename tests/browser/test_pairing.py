"""Pairing the extension in a real Chromium, both ways Talvane offers: on the first start of the
real talvane program (in a desktop session of its own, tests/gui/with_desktop_session.sh) the
extension claims pairing by itself and Talvane remembers its ID; with the pairing blob pasted
into the options page, which explains each refusal and each bad paste. Afterwards the extension
believes only what is signed with the keys it paired with, and takes other keys only when the
user pairs again."""
import asyncio
import base64
import json
import sys
import tempfile
import unittest

from desktop_talvane import (extension_status, in_thread, port_open, seed_device, start_talvane,
                             stored_secrets)
from desktop_app import by, find, find_all, shown  # noqa: E402 (on the path desktop_talvane sets)
from devtools import EXTENSION_ID, Chromium, quiet_event_loop, wait_until
from extension_harness import ENGINE_PORT, OPTIONS_URL, BrowserCase, stored_pairing
from stand_in_engine import FAULTS, StandInEngine


class FirstRunClaim(unittest.IsolatedAsyncioTestCase):
    async def test_first_start_pairs_once_the_user_allows_it_and_talvane_remembers_it(self):
        quiet_event_loop()
        seed_device([{"domain": "example.com", "username": "ann", "password": "pw-ann"}])
        logs = tempfile.TemporaryDirectory()
        self.addCleanup(logs.cleanup)
        app = start_talvane(logs.name)
        self.addCleanup(app.stop)
        await wait_until(in_thread(port_open), what="talvane listening on 8765")
        self.assertEqual(stored_secrets()["pair_allowlist"], [])

        browser = await Chromium().start()
        self.addAsyncCleanup(browser.stop)
        options = await browser.open(OPTIONS_URL)  # the product's port: nothing to set
        # The extension's claim waits for the user, who is asked in Talvane's window which
        # extension and which program want to pair.
        question = await asyncio.to_thread(app.node, shown("alert", "Pair browser extension"))
        text = "\n".join(label.name for label in find_all(question, by("label")))
        self.assertIn(f"Extension ID: {EXTENSION_ID}", text)
        self.assertRegex(text, r"Program: chrom\w* \(pid \d+\)")
        self.assertNotEqual(await options.evaluate("document.body.dataset.pairing"), "paired")
        self.assertEqual(stored_secrets()["pair_allowlist"], [])
        await asyncio.to_thread(app.press, find(question, by("push button", "Allow")))
        await options.wait_for("document.body.dataset.pairing === 'paired'")
        self.assertEqual(await options.evaluate("document.getElementById('pairing').textContent"), "Paired.")
        self.assertIn("127.0.0.1:8765", await options.evaluate("document.getElementById('connection').textContent"))
        await wait_until(in_thread(lambda: stored_secrets()["pair_allowlist"] == [EXTENSION_ID]),
                         what="the extension's ID in the stored allowlist")
        await wait_until(in_thread(lambda: extension_status(app) == "Extension connected"),
                         what="the desktop's extension status")


class BlobPairing(BrowserCase):
    """Nothing approved and no pairing window: the claim is refused and the blob pairs."""
    approved = False
    refusal = "not accepting new extensions"  # what the page says for "no allowlist configured"
    open_pairing_window = False

    async def pairing_text(self):
        return await self.options.evaluate("document.getElementById('pairing').textContent")

    async def paste(self, text):
        await self.options.type_into("document.getElementById('blob')", text)
        await self.options.click("#pair")
        return await self.options.wait_for(
            "document.getElementById('blob-result').dataset.outcome")

    async def test_the_refusal_is_explained_and_the_pasted_blob_pairs(self):
        await self.options.wait_for(
            f"document.getElementById('pairing').textContent.includes({self.refusal!r})")
        allowlist = self.engine.secrets()["pair_allowlist"]
        if self.open_pairing_window:
            self.engine.command("pairing 120")  # what Ctrl+P in Talvane does with the copy
        outcome = await self.paste(self.engine.command("blob"))
        self.assertEqual(outcome, "stored")
        if self.open_pairing_window:
            # The extension's claim in the open window is put to the user, who allows it.
            await asyncio.to_thread(self.engine.allow_new_extension)
        # The pasted message key does not stay in the page.
        self.assertEqual(await self.options.evaluate("document.getElementById('blob').value"), "")
        # "Paired" means a signed request was answered.
        await self.wait_paired()
        if self.open_pairing_window:
            await asyncio.to_thread(self.engine.stored_secrets,
                                    lambda record: record["pair_allowlist"] == [EXTENSION_ID])
        else:
            self.assertEqual(await self.pairing_text(), "Paired with the pairing blob.")
            self.assertEqual(self.engine.secrets()["pair_allowlist"], allowlist)


class BlobPairingBesideAnotherExtension(BlobPairing):
    engine_env = {"TL_PAIR_ALLOWLIST": "abcdefghijklmnopabcdefghijklmnop"}
    refusal = "does not know this one"  # what the page says for "extension not approved"


class BlobPairingAfterCtrlP(BlobPairing):
    """Ctrl+P in Talvane copies the blob and opens pairing: once the user allows the extension's
    claim, Talvane remembers the ID."""
    open_pairing_window = True


class BadBlobs(BrowserCase):
    approved = False

    async def test_each_bad_paste_says_what_is_wrong(self):
        blob = lambda text: base64.urlsafe_b64encode(text.encode()).decode().rstrip("=")  # noqa: E731
        cases = [
            ("", "empty", "Paste the pairing blob first"),
            ("not a blob!", "not_base64url", "only letters, digits"),
            (blob("[1, 2]"), "not_json", "does not decode to a pairing blob"),
            (blob(json.dumps({"hmac_key": "ab" * 32})), "no_token", "no access token"),
            (blob(json.dumps({"ws_token": "t" * 32, "hmac_key": ""})), "bad_key", "no valid message key"),
        ]
        # The page has settled (the refusal is shown) before anything is clicked.
        await self.options.wait_for("document.getElementById('pairing').textContent.includes('not accepting')")
        for text, reason, message in cases:
            with self.subTest(reason):
                await self.options.evaluate("document.getElementById('blob').value = ''")
                if text:
                    await self.options.type_into("document.getElementById('blob')", text)
                await self.options.evaluate("delete document.getElementById('blob-result').dataset.outcome")
                await self.options.click("#pair")
                self.assertEqual(await self.options.wait_for(
                    "document.getElementById('blob-result').dataset.outcome"), reason)
                self.assertIn(message, await self.options.evaluate(
                    "document.getElementById('blob-result').textContent"))
        self.assertIsNone(await self.stored_pairing())

    async def test_a_blob_of_another_device_is_stored_but_not_accepted(self):
        await self.options.wait_for("document.getElementById('pairing').textContent.includes('not accepting')")
        other = json.dumps({"ws_token": "0" * 32, "hmac_key": "ab" * 32}, separators=(",", ":"))
        await self.options.type_into("document.getElementById('blob')",
                                     base64.urlsafe_b64encode(other.encode()).decode().rstrip("="))
        await self.options.click("#pair")
        await self.options.wait_for("document.body.dataset.pairing === 'rejected'")
        self.assertIn("did not accept the stored pairing",
                      await self.options.evaluate("document.getElementById('pairing').textContent"))


class EngineKeys(unittest.IsolatedAsyncioTestCase):
    """A stand-in on Talvane's port (stand_in_engine.py), which the extension pairs with first and
    which then signs wrong or offers other keys."""

    async def asyncSetUp(self):
        quiet_event_loop()
        self.engine = await StandInEngine(ENGINE_PORT).start()
        self.addAsyncCleanup(self.engine.stop)
        self.browser = await Chromium().start()
        self.addAsyncCleanup(self.browser.stop)
        self.options = await self.browser.open(OPTIONS_URL)
        await self.options.wait_for("document.body.dataset.pairing === 'paired'")
        self.first_keys = {"ws_token": self.engine.token, "hmac_key": self.engine.key, "by": "claim"}

    async def pair_again_on_a_new_connection(self):
        """Drops the connection; returns when the extension has sent something on the new one."""
        heard = len(self.engine.received)
        await self.engine.drop_connections()

        async def asked():
            return len(self.engine.received) > heard
        await wait_until(asked, what="a signed request on the new connection")

    async def test_answers_not_signed_as_the_paired_engine_signs_are_not_believed(self):
        for fault in [f for f in FAULTS if f != "none"]:
            with self.subTest(fault):
                self.engine.fault = fault
                await self.pair_again_on_a_new_connection()
                await self.options.wait_for("document.body.dataset.pairing === 'rejected'")
        # Signed properly again, the same keys are believed again.
        self.engine.fault = "none"
        await self.pair_again_on_a_new_connection()
        await self.options.wait_for("document.body.dataset.pairing === 'paired'")
        self.assertEqual(await stored_pairing(self.options), self.first_keys)

    async def test_other_keys_wait_until_the_user_pairs_again(self):
        self.engine.new_keys()
        heard = len(self.engine.received)
        await self.engine.drop_connections()
        await self.options.wait_for("document.body.dataset.pairing === 'keys_changed'")
        self.assertTrue((await self.options.evaluate("document.getElementById('pairing').textContent"))
                        .startswith("Talvane's keys changed — pair again?"))
        # The first keys stay, and nothing was sent with either.
        self.assertEqual(await stored_pairing(self.options), self.first_keys)
        self.assertEqual(len(self.engine.received), heard)
        await self.options.click("#pair-again")
        await self.options.wait_for("document.body.dataset.pairing === 'paired'")
        self.assertEqual(await stored_pairing(self.options),
                         {"ws_token": self.engine.token, "hmac_key": self.engine.key, "by": "claim"})


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
