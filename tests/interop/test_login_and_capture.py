"""One-click login, fill windows and credential capture, as the extension and the desktop see
them: the real engine (tests/tools/engine_host, whose process starter reports instead of starting
a browser) driven by python3-websockets, with the engine's clock moved by the test and the vault
file decrypted here after every save.
"""
import asyncio
import hashlib
import json
import os
import stat
import sys
import tempfile
import unittest

from extension_peer import EngineProcess, Extension


def record_id(domain, username):
    return hashlib.sha256(f"{domain}\n{username}".encode()).hexdigest()[:12]


def entry(domain, username, password, login_url=""):
    return {"id": username or "none", "domain": domain, "username": username,
            "password": password, "display_name": "", "login_url": login_url, "notes": "",
            "created": 1, "updated": 1, "collections": []}


def vault(*entries, capture_confirm=False):
    return {"version": 1, "created": 1, "updated": 1, "entries": list(entries),
            "collections": [], "settings": {"capture_confirm": capture_confirm}}


SECRETS_IN_TESTS = ["pw-ann", "pw-bob", "typed-secret", "new-secret"]


class EngineCase(unittest.IsolatedAsyncioTestCase):
    env = {}
    flags = ("--launcher-wait-ms", "200")
    document = vault(entry("example.com", "ann", "pw-ann", "https://example.com/login"),
                     entry("www.example.com", "bob", "pw-bob"),
                     entry("nopw.org", "carl", ""))

    async def asyncSetUp(self):
        env = {"TALVANE_FIRST_RUN_PAIRING_SEC": "off", "TALVANE_DEV_LOGGING": "1",
               "TALVANE_BROWSER": "default"}
        env.update(self.env)
        self.engine = EngineProcess(*self.flags, env=env)
        self.secrets = self.engine.secrets()
        self.engine.set_vault(self.document)
        self.seen = {}

    async def asyncTearDown(self):
        self.assertEqual(self.engine.stop(), 0)
        # Developer logging is on; no secret may reach the log.
        log = "\n".join(self.engine.log)
        for secret in SECRETS_IN_TESTS + [self.secrets["ws_token"], self.secrets["msg_hmac_key"]]:
            self.assertNotIn(secret, log)

    async def connect(self, settle=True):
        seen = len(self.engine.events_of("ws"))
        extension = await Extension.connect(self.engine)
        self.addAsyncCleanup(extension.ws.close)
        self.engine.wait_for(lambda: len(self.engine.events_of("ws")) > seen)
        if settle:
            # A first round trip: admission (with its pending-login step) is over before the
            # test opens a login window of its own.
            await self.no_reply(extension)
        return extension

    def new_events(self, evt, count):
        """The next `count` events of that kind after those already taken."""
        seen = self.seen.get(evt, 0)
        self.engine.wait_for(lambda: len(self.engine.events_of(evt)) >= seen + count)
        self.seen[evt] = seen + count
        return [{k: v for k, v in e.items() if k != "evt"}
                for e in self.engine.events_of(evt)[seen:seen + count]]

    def status(self, evt):
        return self.new_events(evt, 1)[0]["status"]

    async def no_reply(self, extension):
        """Nothing came back for what was sent: the next reply is a probe's."""
        reply = json.loads(await extension.request({"action": "peek", "domain": "probe.net",
                                                    "req_id": "probe"}))
        self.assertEqual(reply.get("req_id"), "probe", reply)
        self.new_events("peek", 1)


class FillWindows(EngineCase):
    async def test_manual_window_serves_once_and_closes_on_delivery(self):
        extension = await self.connect()
        text = await extension.request({"action": "authorize_fill", "domain": "https://example.com/a"})
        self.assertEqual(text, '{"action": "authorized", "domain": "example.com", '
                               '"username": "", "record_id": ""}')
        self.assertEqual(self.new_events("authorize", 1), [
            {"status": "window-open", "domain": "example.com", "username": "", "record_id": ""}])
        text = await extension.request({"action": "getcreds", "domain": "example.com"})
        self.assertEqual(text, '{"action": "creds", "domain": "example.com", "username": "ann", '
                               '"password": "pw-ann"}')
        self.assertEqual(self.new_events("fill", 1),
                         [{"status": "sent", "domain": "example.com", "username": "ann"}])
        await extension.send({"action": "getcreds", "domain": "example.com"})
        await self.no_reply(extension)
        self.assertEqual(self.status("fill"), "denied-window")

    async def test_three_requests_per_window_then_rate_limited(self):
        extension = await self.connect()
        await extension.request({"action": "authorize_fill", "domain": "nopw.org"})
        for _ in range(3):
            await extension.send({"action": "getcreds", "domain": "nopw.org"})
        await extension.send({"action": "getcreds", "domain": "nopw.org"})
        await self.no_reply(extension)
        self.assertEqual([e["status"] for e in self.new_events("fill", 4)],
                         ["no-entry"] * 3 + ["rate-limited"])
        self.assertEqual(self.engine.events_of("fill")[-1]["served"], 3)

    async def test_manual_window_lasts_eight_seconds(self):
        extension = await self.connect()
        await extension.request({"action": "authorize_fill", "domain": "example.com"})
        self.engine.advance(8.5)
        await extension.send({"action": "getcreds", "domain": "example.com"})
        await self.no_reply(extension)
        self.assertEqual(self.status("fill"), "denied-window")

    async def test_strict_account_selection(self):
        extension = await self.connect()
        cases = [
            ("record id of the second account", {"record_id": record_id("example.com", "bob")},
             "sent", "bob"),
            ("username with capitals and blanks", {"username": "  ANN "}, "sent", "ann"),
            ("account without a stored password", {"username": "zed"}, "no-entry", None),
            ("unknown record id", {"record_id": "000000000000"}, "no-entry", None),
        ]
        for name, selection, status, delivered in cases:
            with self.subTest(name):
                await extension.request(dict({"action": "authorize_fill", "domain": "example.com"},
                                             **selection))
                self.new_events("authorize", 1)
                await extension.send({"action": "getcreds", "domain": "example.com"})
                if delivered:
                    reply = json.loads(await extension.receive_text())
                    self.assertEqual(reply["username"], delivered)
                else:
                    await self.no_reply(extension)
                event = self.new_events("fill", 1)[0]
                self.assertEqual(event["status"], status)

    async def test_selection_outlives_an_untested_window(self):
        extension = await self.connect()
        await extension.request({"action": "authorize_fill", "domain": "example.com",
                                 "username": "bob"})
        self.engine.advance(9)
        await extension.request({"action": "authorize_fill", "domain": "example.com"})
        reply = json.loads(await extension.request({"action": "getcreds", "domain": "example.com"}))
        self.assertEqual(reply["username"], "bob")

    async def test_unusable_domains(self):
        extension = await self.connect()
        await extension.send({"action": "authorize_fill", "domain": ""})
        await extension.send({"action": "getcreds", "domain": ""})
        await self.no_reply(extension)
        self.assertEqual(self.new_events("fill", 1), [{"status": "drop-bad-domain", "domain": ""}])
        self.assertEqual(self.engine.events_of("authorize"), [])


class OneClickLogin(EngineCase):
    async def test_login_window_expires_after_fifteen_seconds(self):
        extension = await self.connect()
        self.assertEqual(self.engine.command("trigger example.com"), "true")
        login = json.loads(await extension.receive_text())
        self.assertEqual(login, {"action": "login", "domain": "example.com",
                                 "login_url": "https://example.com/login"})
        self.engine.advance(16)
        await extension.send({"action": "getcreds", "domain": "example.com"})
        await self.no_reply(extension)
        self.assertEqual([e["status"] for e in self.new_events("login", 3)],
                         ["started", "expired", "cleared"])
        self.assertEqual(self.status("fill"), "denied-window")

    async def test_login_window_serves_the_site(self):
        extension = await self.connect()
        self.engine.command("trigger example.com")
        await extension.receive_text()
        self.engine.advance(14)
        reply = json.loads(await extension.request({"action": "getcreds", "domain": "example.com"}))
        self.assertEqual(reply["password"], "pw-ann")
        # The delivery closed the window without an event of its own.
        await extension.send({"action": "getcreds", "domain": "example.com"})
        await self.no_reply(extension)
        self.assertEqual([e["status"] for e in self.new_events("fill", 2)], ["sent", "denied-window"])
        self.assertEqual([e["status"] for e in self.engine.events_of("login")], ["started"])
        # Only the target was opened: an extension was connected, so no wake page.
        self.assertEqual(self.engine.started, [["xdg-open", "https://example.com/login"]])

    async def test_second_site_replaces_the_window(self):
        extension = await self.connect()
        self.engine.command("trigger example.com")
        self.engine.command("trigger other.org")
        logins = [json.loads(await extension.receive_text()) for _ in range(2)]
        self.assertEqual([login["domain"] for login in logins], ["example.com", "other.org"])
        await extension.send({"action": "getcreds", "domain": "example.com"})
        await self.no_reply(extension)
        self.new_events("fill", 1)
        self.assertEqual(self.engine.events_of("fill")[-1]["status"], "denied-window")

    async def test_empty_domain_opens_nothing(self):
        self.assertEqual(self.engine.command("trigger "), "false")
        self.assertEqual(self.engine.events_of("login"), [])

    async def test_without_extension_the_browser_is_woken_and_login_waits_for_admission(self):
        self.engine.command("trigger nopw.org")
        self.engine.wait_for(lambda: len(self.engine.started) == 2)
        self.assertEqual(self.engine.started, [["xdg-open", "https://duckduckgo.com/"],
                                               ["xdg-open", "https://nopw.org"]])
        self.engine.advance(5)
        extension = await self.connect(settle=False)
        # The waiting login goes to a connection once it has proved it holds the keys.
        await extension.send({"action": "ping"})
        self.assertEqual(json.loads(await extension.receive_text()),
                         {"action": "login", "domain": "nopw.org", "login_url": ""})


class BrowserChoice(unittest.TestCase):
    def test_chrome_is_looked_up_on_the_path_and_edge_by_name(self):
        with tempfile.TemporaryDirectory() as bin_dir:
            fake = os.path.join(bin_dir, "chromium")
            with open(fake, "w") as f:
                f.write("#!/bin/sh\n")
            os.chmod(fake, stat.S_IRWXU)
            for browser, expected in [("chrome", "chromium"), ("Firefox", "chromium"),
                                      ("default", "xdg-open")]:
                with self.subTest(browser):
                    engine = EngineProcess(env={"TALVANE_BROWSER": browser,
                                                "PATH": bin_dir + ":/usr/bin:/bin"})
                    try:
                        engine.command("trigger example.com")
                        engine.wait_for(lambda: len(engine.started) == 2)
                        self.assertEqual([c[0] for c in engine.started], [expected] * 2)
                    finally:
                        engine.stop()


class Capture(EngineCase):
    async def save(self, extension, action="save", **fields):
        message = dict({"action": action, "domain": "https://example.com/signin?x=1#top",
                        "username": "ann", "password": "typed-secret",
                        "login_url": "https://example.com/signin?x=1#top"}, **fields)
        await extension.send(message)

    def saved_entries(self, domain="example.com"):
        return [e for e in self.engine.vault_file()["entries"] if e["domain"] == domain]

    async def test_auto_save_writes_the_vault_file_with_a_sanitised_login_url(self):
        extension = await self.connect()
        await self.save(extension)
        self.assertEqual(self.new_events("capture", 1), [
            {"status": "enqueued", "domain": "example.com", "username": "ann",
             "has_login_url": True, "via": "auto"}])
        self.new_events("vault_changed", 1)
        [saved] = self.saved_entries()
        self.assertEqual((saved["password"], saved["display_name"], saved["login_url"]),
                         ("typed-secret", "example.com", "https://example.com/signin"))

    async def test_new_username_adds_an_entry_and_moves_the_first_entrys_login_url(self):
        extension = await self.connect()
        await self.save(extension, username="dora", password="new-secret")
        self.new_events("vault_changed", 1)
        entries = self.saved_entries()
        self.assertEqual([e["username"] for e in entries], ["ann", "dora"])
        self.assertEqual(entries[0]["login_url"], "https://example.com/signin")

    async def test_drops_and_no_change(self):
        extension = await self.connect()
        cases = [
            ("no usable domain", dict(domain=""), {"status": "drop-bad-domain", "domain": "",
                                                   "username": "ann"}),
            ("empty password", dict(password=""), {"status": "drop-empty",
                                                   "domain": "example.com", "username": "ann"}),
            ("same as stored", dict(password="pw-ann", login_url="https://example.com/login"),
             {"status": "no-change", "domain": "example.com", "username": "ann"}),
        ]
        for name, fields, event in cases:
            with self.subTest(name):
                await self.save(extension, **fields)
                self.assertEqual(self.new_events("capture", 1), [event])
        await self.no_reply(extension)
        self.assertFalse(os.path.exists(os.path.join(self.engine.dir.name, "vault.enc")))

    async def test_echo_of_a_fill_is_squelched_for_eight_seconds(self):
        extension = await self.connect()
        await extension.request({"action": "authorize_fill", "domain": "example.com"})
        await extension.request({"action": "getcreds", "domain": "example.com"})
        self.engine.advance(5)
        await self.save(extension, password="pw-ann")
        self.assertEqual(self.status("capture"), "drop-self")
        self.engine.advance(4)
        await self.save(extension, password="pw-ann")
        self.assertEqual(self.status("capture"), "enqueued")  # the stored login page differs

    async def test_squelch_needs_an_existing_entry(self):
        extension = await self.connect()
        await extension.request({"action": "authorize_fill", "domain": "example.com"})
        await extension.request({"action": "getcreds", "domain": "example.com"})
        self.engine.set_vault(vault())  # the user removed the site meanwhile
        self.engine.advance(3)
        await self.save(extension, password="pw-ann")
        self.assertEqual(self.status("capture"), "enqueued")
        self.new_events("vault_changed", 1)
        self.assertEqual(self.saved_entries()[0]["password"], "pw-ann")


class BrowserReview(EngineCase):
    document = vault(entry("example.com", "ann", "pw-ann"), capture_confirm=True)

    async def test_review_in_the_browser_then_confirmed(self):
        extension = await self.connect()
        await extension.send({"action": "save", "domain": "example.com", "username": "ann",
                              "password": "typed-secret", "login_url": "https://example.com/in?q"})
        self.assertEqual(await extension.receive_text(),
                         '{"action": "capture_review", "domain": "example.com", "username": '
                         '"ann", "password": "typed-secret", "login_url": "https://example.com/in"}')
        self.assertEqual(self.new_events("capture", 1), [
            {"status": "review-sent", "domain": "example.com", "username": "ann",
             "has_login_url": True}])
        self.assertFalse(os.path.exists(os.path.join(self.engine.dir.name, "vault.enc")))

        await extension.send({"action": "save_confirmed", "domain": "example.com",
                              "username": "ann", "password": "typed-secret",
                              "login_url": "https://example.com/in?q"})
        self.assertEqual(await extension.receive_text(),
                         '{"action": "capture_saved", "domain": "example.com"}')
        self.assertEqual(self.new_events("capture", 1)[0]["via"], "confirm")
        self.new_events("vault_changed", 1)
        [saved] = [e for e in self.engine.vault_file()["entries"]]
        self.assertEqual((saved["password"], saved["login_url"]),
                         ("typed-secret", "https://example.com/in"))

    async def test_capture_confirm_saves_without_a_reply(self):
        extension = await self.connect()
        await extension.send({"action": "capture_confirm", "domain": "example.com",
                              "username": "eve", "password": "new-secret",
                              "login_url": "https://example.com/x#frag"})
        await self.no_reply(extension)
        self.assertEqual(self.new_events("capture", 1)[0]["status"], "enqueued")
        self.new_events("vault_changed", 1)
        self.assertEqual([e["username"] for e in self.engine.vault_file()["entries"]],
                         ["ann", "eve"])


class DesktopReview(EngineCase):
    env = {"TALVANE_CONFIRM_UI": "desktop"}
    document = vault(capture_confirm=True)

    async def test_review_is_offered_once_per_fingerprint(self):
        extension = await self.connect()
        message = {"action": "save", "domain": "Example.com", "username": " Ann ",
                   "password": "typed-secret"}
        await extension.send(message)
        [event] = self.new_events("capture", 1)
        fingerprint = "example.com|ann|" + hashlib.sha256(b"typed-secret").hexdigest()
        self.assertEqual(event, {"status": "review-open", "domain": "example.com",
                                 "username": " Ann ", "password": "typed-secret",
                                 "login_url": "https://example.com/", "fp_key": fingerprint})
        await extension.send(message)
        await self.no_reply(extension)
        self.assertEqual(len(self.engine.events_of("capture")), 1)
        self.engine.command("review_done " + fingerprint)
        await extension.send(message)
        self.assertEqual(self.status("capture"), "review-open")


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
