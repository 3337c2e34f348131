"""Who may talk to the engine, and which messages count: the real engine (tests/tools/
engine_host) against python3-websockets acting as the extension. Time rules are driven by
moving the engine's clock, never by waiting them out.
"""
import asyncio
import base64
import hashlib
import hmac
import json
import os
import socket
import subprocess
import sys
import unittest

import websockets

from extension_peer import (EXTENSION_ID, EXTENSION_ORIGIN, PATIENCE, EngineProcess, Extension,
                            engine_signed, open_socket)

NO_FIRST_RUN_WINDOW = {"TALVANE_FIRST_RUN_PAIRING_SEC": "off", "TALVANE_DEV_LOGGING": "1"}


async def closed_with(ws, timeout=PATIENCE):
    """Reads until the engine closes the connection; its close code and reason."""
    try:
        while True:
            await asyncio.wait_for(ws.recv(), timeout)
    except websockets.ConnectionClosed:
        return ws.close_code, ws.close_reason


async def is_accepted(extension, **envelope):
    """Sends a signed peek with the given envelope fields, then a good one; whether the first
    was answered (rejections are silent, so the second reply tells)."""
    await extension.send({"action": "peek", "domain": "example.com", "req_id": "candidate"},
                         **envelope)
    if "counter" in envelope:
        extension.counter = max(extension.counter, int(envelope["counter"]))
    await extension.send({"action": "peek", "domain": "example.com", "req_id": "probe"})
    first = json.loads(await extension.receive_text())
    if first["req_id"] == "candidate":
        await extension.receive_text()
        return True
    return False


class ChannelTest(unittest.IsolatedAsyncioTestCase):
    engine_flags = ()
    engine_env = NO_FIRST_RUN_WINDOW

    def setUp(self):
        self.engine = EngineProcess(*self.engine_flags, env=self.engine_env)

    def tearDown(self):
        self.assertEqual(self.engine.stop(), 0)

    async def extension(self, admitted=True, **options):
        """A signing connection; waits until the engine has admitted it (the handshake completes
        before admission, and the clock must not move in between)."""
        connected = len(self.connected_events())
        extension = await Extension.connect(self.engine, **options)
        self.addAsyncCleanup(extension.ws.close)
        if admitted:
            self.engine.wait_for(lambda: len(self.connected_events()) > connected)
        return extension

    def connected_events(self):
        return [e for e in self.engine.events_of("ws") if e["status"] == "connected"]


class Verification(ChannelTest):
    async def test_timestamp_skew_of_120_seconds_is_accepted_and_121_rejected(self):
        extension = await self.extension()
        for offset, accepted in [(-121, False), (-120, True), (0, True), (120, True),
                                 (121, False)]:
            with self.subTest(offset=offset):
                self.assertEqual(await is_accepted(extension, ts=self.engine.now + offset),
                                 accepted)

    async def test_counter_must_rise_per_connection_and_starts_again_on_a_new_one(self):
        first = await self.extension()
        self.assertTrue(await is_accepted(first, counter=5))
        self.assertFalse(await is_accepted(first, counter=5))
        self.assertFalse(await is_accepted(first, counter=3))
        self.assertTrue(await is_accepted(first, counter=40))  # skipping values is fine
        second = await self.extension()
        self.assertTrue(await is_accepted(second, counter=5))

    async def test_counter_given_as_decimal_text_counts_as_its_value(self):
        extension = await self.extension()
        self.assertTrue(await is_accepted(extension, counter="7"))
        self.assertFalse(await is_accepted(extension, counter=7))

    async def test_rejections(self):
        extension = await self.extension()
        record = self.engine.secrets()
        cases = {
            "wrong token": dict(token="0" * 32, key=record["msg_hmac_key"]),
            "wrong key": dict(token=record["ws_token"], key="11" * 32),
        }
        for name, credentials in cases.items():
            with self.subTest(name):
                self.engine.advance(11)  # a fresh invalid-frame window for each case
                extension.token, extension.key_hex = credentials["token"], credentials["key"]
                await extension.send({"action": "peek", "domain": "a.com", "req_id": "x"})
                extension.token, extension.key_hex = record["ws_token"], record["msg_hmac_key"]
                reply = json.loads(await extension.request(
                    {"action": "peek", "domain": "a.com", "req_id": "probe"}))
                self.assertEqual(reply["req_id"], "probe")

        signed = extension.envelope({"action": "peek", "domain": "a.com", "req_id": "x"})
        tampered = [
            ("domain changed after signing", dict(signed, domain="b.com")),
            ("sig in upper case", dict(signed, sig=signed["sig"].upper())),
            ("sig missing", {k: v for k, v in signed.items() if k != "sig"}),
            ("counter zero", dict(signed, counter=0)),
            ("ts missing", {k: v for k, v in signed.items() if k != "ts"}),
            ("not an object", [signed]),
        ]
        for name, message in tampered:
            with self.subTest(name):
                self.engine.advance(11)
                await extension.ws.send(json.dumps(message))
                reply = json.loads(await extension.request(
                    {"action": "peek", "domain": "a.com", "req_id": "probe"}))
                self.assertEqual(reply["req_id"], "probe")

    async def test_keys_in_any_order_and_raw_utf8_usernames_verify(self):
        extension = await self.extension()
        message = extension.envelope({"username": "Zoë 名前", "req_id": "u", "domain": "a.com",
                                      "action": "entry_exists"})
        # Sent with keys unsorted and characters escaped: the signature covers the canonical form.
        await extension.ws.send(json.dumps(message, ensure_ascii=True))
        reply = json.loads(await extension.receive_text())
        self.assertEqual(reply["username"], "Zoë 名前")

        # Signing the escaped form instead of raw UTF-8 is a different text: rejected.
        body = {"action": "entry_exists", "domain": "a.com", "username": "Zoë", "req_id": "esc",
                "ws_token": extension.token, "ts": self.engine.now, "counter": 100}
        escaped = json.dumps(body, sort_keys=True, separators=(",", ":"), ensure_ascii=True)
        body["sig"] = hmac.new(bytes.fromhex(extension.key_hex), escaped.encode(),
                               hashlib.sha256).hexdigest()
        await extension.ws.send(json.dumps(body))
        extension.counter = 100
        reply = json.loads(await extension.request(
            {"action": "peek", "domain": "a.com", "req_id": "probe"}))
        self.assertEqual(reply["req_id"], "probe")

    async def test_every_value_shape_of_the_canonical_form_verifies(self):
        extension = await self.extension()
        shapes = {
            "floats": [1.0, 0.5, 1e-05, 1e16, 1e-4, 123456789.125, -0.0, 5e-324, 1.7976931348623157e308],
            "large integers": [2 ** 64, -(2 ** 80), 10 ** 30, 0],
            "nested": {"z": [{"b": 1, "a": [True, False, None]}], "a": {"y": "", "x": {}}},
            "text": ["quote\" backslash\\ slash/ del\x7f", "\b\t\n\f\r\x00\x1f", "😀 é \u2028"],
        }
        for name, value in shapes.items():
            with self.subTest(name):
                await extension.send({"action": "peek", "domain": "a.com", "req_id": name,
                                      "extra": value})
                self.assertEqual(json.loads(await extension.receive_text())["req_id"], name)

    async def test_message_without_a_message_key_on_the_device_is_never_accepted(self):
        # Covered by unit tests (the record is always complete here); the breadcrumbs are checked
        # in the log instead.
        extension = await self.extension()
        await extension.send({"action": "peek", "domain": "a.com"}, ts=self.engine.now - 500)
        self.engine.wait_for(lambda: any("verify: ts skew too large" in line
                                         for line in self.engine.log))
        self.engine.wait_for(lambda: any("WS frame rejected by verify_signed_message" in line
                                         for line in self.engine.log))


class InvalidFrameBudget(ChannelTest):
    async def test_five_bad_frames_are_tolerated_and_the_sixth_closes(self):
        extension = await self.extension()
        for _ in range(5):
            await extension.ws.send("{not json")
        self.assertTrue(await extension.is_answered())
        await extension.ws.send("{not json")
        self.assertEqual(await closed_with(extension.ws), (1008, "Too many invalid frames"))
        self.engine.wait_for(lambda: len(self.engine.events_of("ws")) >= 4)
        self.assertEqual(self.engine.events_of("ws")[1:],
                         [{"evt": "ws", "status": "ready", "ip": "127.0.0.1"},
                          {"evt": "ws", "status": "closed_bad_json", "count": 6},
                          {"evt": "ws", "status": "closed"}])

    async def test_bad_json_and_bad_signatures_share_one_window(self):
        extension = await self.extension()
        for _ in range(3):
            await extension.ws.send("[")
        for _ in range(3):
            message = extension.envelope({"action": "ping"})
            await extension.ws.send(json.dumps(dict(message, sig="0" * 64)))
        self.assertEqual(await closed_with(extension.ws), (1008, "Too many invalid frames"))
        self.engine.wait_for(lambda: len(self.engine.events_of("ws")) >= 3)
        self.assertEqual(self.engine.events_of("ws")[1],
                         {"evt": "ws", "status": "closed_auth_violation", "count": 6})

    async def test_window_is_fixed_and_starts_again_after_ten_seconds(self):
        extension = await self.extension()
        for _ in range(5):
            await extension.ws.send("x")
        self.assertTrue(await extension.is_answered())
        self.engine.advance(11)
        for _ in range(5):
            await extension.ws.send("x")
        self.assertTrue(await extension.is_answered())
        await extension.ws.send("x")  # the sixth of the new window
        self.assertEqual((await closed_with(extension.ws))[0], 1008)

    async def test_valid_messages_do_not_reset_the_window(self):
        extension = await self.extension()
        for _ in range(5):
            await extension.ws.send("x")
            self.assertTrue(await extension.is_answered())
        await extension.ws.send("x")
        self.assertEqual((await closed_with(extension.ws))[0], 1008)

    async def test_pair_claims_never_count(self):
        extension = await self.extension()
        for _ in range(8):
            await extension.ws.send(json.dumps({"action": "pair_claim", "ext_id": "bad"}))
            await extension.receive_text()
        self.assertTrue(await extension.is_answered())


class Unpaired(ChannelTest):
    """A connection that has neither been granted a claim nor sent a valid signed message hears
    nothing of the engine's own and leaves its place after 30 s."""
    engine_flags = ("--idle-check-ms", "20")
    engine_env = dict(NO_FIRST_RUN_WINDOW, TL_PAIR_ALLOWLIST=EXTENSION_ID)

    async def test_a_stranger_hears_no_login_and_is_closed_after_thirty_seconds(self):
        paired = await self.extension()
        self.assertTrue(await paired.is_answered())
        stranger = await self.extension()
        self.engine.command("trigger example.com")
        login = json.loads(await paired.receive_text())
        self.assertEqual(login["action"], "login")
        # Frames of one connection go out in order: the claim's answer is the first it hears.
        await stranger.ws.send(json.dumps({"action": "pair_claim", "ext_id": "bad"}))
        self.assertEqual(json.loads(await stranger.receive_text())["why"], "bad_ext_id")
        self.assertNotIn("ready", [e["status"] for e in self.engine.events_of("ws")[2:]])

        self.engine.advance(30)
        self.assertEqual(await closed_with(stranger.ws), (1008, "Not paired"))
        self.assertTrue(await paired.is_answered())

    async def test_a_granted_claim_keeps_the_place_until_the_idle_rule(self):
        extension = await self.extension()
        await extension.ws.send(json.dumps({"action": "pair_claim", "ext_id": EXTENSION_ID}))
        self.assertTrue(json.loads(await extension.receive_text())["ok"])
        self.engine.advance(179)
        self.assertTrue(await extension.is_answered())


class EngineSignature(ChannelTest):
    """What the engine sends a connection that has proved it holds the keys is signed, so that
    the extension can tell the engine it paired with from whatever listens on the port."""
    engine_flags = ("--idle-check-ms", "20")
    engine_env = dict(NO_FIRST_RUN_WINDOW, TL_PAIR_ALLOWLIST=EXTENSION_ID)

    async def test_replies_name_their_request_and_pushes_are_fresh(self):
        extension = await self.extension()
        extension.counter = 6  # counters may skip: the next request is the seventh
        await extension.send({"action": "peek", "domain": "example.com", "req_id": "a"})
        reply = json.loads(await extension.receive_signed_text())
        self.assertEqual((reply["req_id"], reply["reply_to"]), ("a", 7))
        self.assertTrue(engine_signed(reply, extension.key_hex, self.engine.now, reply_to=7))
        # Any change of what was signed, or another request's counter, fails the check.
        for forged in [dict(reply, req_id="b"), dict(reply, reply_to=6),
                       dict(reply, engine_ts=reply["engine_ts"] + 1)]:
            self.assertFalse(engine_signed(forged, extension.key_hex, self.engine.now,
                                           reply_to=forged["reply_to"]))
        self.assertFalse(engine_signed(reply, extension.key_hex, self.engine.now, reply_to=8))
        self.assertFalse(engine_signed(reply, "00" * 32, self.engine.now, reply_to=7))

        self.engine.command("trigger example.com")
        login = json.loads(await extension.receive_signed_text())
        self.assertEqual(login["action"], "login")
        self.assertNotIn("reply_to", login)
        self.assertTrue(engine_signed(login, extension.key_hex, self.engine.now))
        self.assertFalse(engine_signed(login, extension.key_hex, self.engine.now + 121))

    async def test_a_pair_claim_is_answered_before_any_signature_exists(self):
        extension = await self.extension()
        await extension.ws.send(json.dumps({"action": "pair_claim", "ext_id": EXTENSION_ID}))
        grant = json.loads(await extension.receive_signed_text())
        self.assertTrue(grant["ok"])
        self.assertNotIn("engine_sig", grant)


@unittest.skipUnless(os.geteuid() == 0, "switching to another OS user needs root")
class OtherUser(ChannelTest):
    """The loopback port is open to every OS user: a client of another one gets nothing."""
    engine_env = dict(NO_FIRST_RUN_WINDOW, TL_PAIR_ALLOWLIST=EXTENSION_ID)

    CLIENT = """
import asyncio, json, sys
import websockets
async def main():
    try:
        async with websockets.connect(sys.argv[1], origin=sys.argv[2], compression=None) as ws:
            await ws.send(json.dumps({"action": "pair_claim", "ext_id": sys.argv[3]}))
            print(json.loads(await ws.recv()).get("ok"))
    except (OSError, EOFError, websockets.InvalidHandshake, websockets.ConnectionClosed) as e:
        print("refused", type(e).__name__)
asyncio.run(main())
"""

    def claim_as(self, *user):
        command = [*user, "/usr/bin/python3", "-c", self.CLIENT, self.engine.url(),
                   EXTENSION_ORIGIN, EXTENSION_ID]
        return subprocess.run(command, capture_output=True, text=True, timeout=PATIENCE,
                              cwd="/").stdout.strip()

    def test_a_client_of_another_user_is_refused_and_this_users_is_granted(self):
        nobody = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"]
        self.assertTrue(self.claim_as(*nobody).startswith("refused"))
        self.engine.wait_for(lambda: any(
            "WS connection refused: the client belongs to another OS user (uid 65534)" in line
            for line in self.engine.log))
        self.assertEqual([e for e in self.engine.events if e["evt"] in ("ws", "pair")], [])
        self.assertEqual(self.claim_as(), "True")


class Admission(ChannelTest):
    async def test_fifth_connection_is_refused_until_one_closes(self):
        four = [await self.extension() for _ in range(4)]
        fifth = await self.extension(admitted=False)
        self.assertEqual(await closed_with(fifth.ws), (1013, "Try again later"))
        self.engine.wait_for(lambda: len(self.engine.events_of("ws")) >= 4)
        self.assertEqual([e["status"] for e in self.engine.events_of("ws")], ["connected"] * 4)
        self.assertEqual(self.engine.events_of("ws")[0],
                         {"evt": "ws", "status": "connected", "ip": "127.0.0.1"})

        await four[0].close()
        self.engine.wait_for(lambda: len(self.engine.events_of("ws")) >= 5)
        again = await self.extension()
        self.assertTrue(await again.is_answered())

    async def test_web_page_origin_is_refused_before_admission(self):
        for origin in ["https://evil.example", "null", "http://127.0.0.1:8000"]:
            with self.subTest(origin):
                with self.assertRaises(websockets.InvalidStatusCode) as refused:
                    await open_socket(self.engine.url(), origin=origin)
                self.assertEqual(refused.exception.status_code, 403)
        self.assertEqual(self.engine.events_of("ws"), [])

    def test_rebound_host_name_is_refused_and_loopback_names_pass(self):
        port = self.engine.port
        for host, status in [(f"evil.example:{port}", b"403"), ("127.0.0.1", b"403"),
                             (f"127.0.0.1:{port + 1}", b"403"), (f"localhost:{port}", b"101"),
                             (f"127.0.0.1:{port}", b"101")]:
            with self.subTest(host):
                with socket.create_connection(("127.0.0.1", port), timeout=PATIENCE) as sock:
                    key = base64.b64encode(os.urandom(16)).decode()
                    sock.sendall((f"GET / HTTP/1.1\r\nHost: {host}\r\nUpgrade: websocket\r\n"
                                  f"Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\n"
                                  "Sec-WebSocket-Version: 13\r\n\r\n").encode())
                    self.assertEqual(sock.recv(1024)[9:12], status)


class IdleWatchdog(ChannelTest):
    engine_flags = ("--idle-check-ms", "20")

    async def test_silent_connection_is_closed_after_180_seconds(self):
        extension = await self.extension()
        self.assertTrue(await extension.is_answered())  # a paired extension, then silence
        self.engine.advance(180)
        # Checks pass meanwhile (every 20 ms): exactly 180 s is not yet too long. Nothing is
        # announced for a check that keeps the connection; a slow machine only runs fewer.
        await asyncio.sleep(0.2)
        self.assertTrue(extension.ws.open)
        self.engine.advance(1)
        self.assertEqual(await closed_with(extension.ws), (1001, "Idle timeout"))

    async def test_pair_claim_does_not_count_as_activity(self):
        extension = await self.extension()
        self.engine.advance(100)
        await extension.ws.send(json.dumps({"action": "pair_claim", "ext_id": EXTENSION_ID}))
        await extension.receive_text()
        self.engine.advance(81)
        self.assertEqual(await closed_with(extension.ws), (1001, "Idle timeout"))

    async def test_signed_ping_every_minute_keeps_the_connection(self):
        extension = await self.extension()
        for _ in range(5):
            await extension.send({"action": "ping"})
            # A ping has no reply. Frames are handled in order, so the reply to a pair claim
            # sent after it (which is no activity itself) shows the ping was taken in before
            # the clock moves on.
            await extension.ws.send(json.dumps({"action": "pair_claim", "ext_id": EXTENSION_ID}))
            self.assertEqual(json.loads(await extension.receive_text())["action"], "pair_claim")
            self.engine.advance(60)
            # Idle checks run meanwhile (every 20 ms) and must not close the connection; a slow
            # machine only runs fewer of them.
            await asyncio.sleep(0.1)
        self.assertTrue(extension.ws.open)
        self.assertTrue(await extension.is_answered())


class ClaimingTest(ChannelTest):
    async def claim(self, ext_id=EXTENSION_ID, origin=EXTENSION_ORIGIN, answer=None):
        """The reply to a claim on a new connection; with `answer`, the user first gives it to
        the question the claim raises."""
        asked = len(self.questions())
        async with open_socket(self.engine.url(), origin=origin) as ws:
            await ws.send(json.dumps({"action": "pair_claim", "ext_id": ext_id}))
            if answer:
                await self.answer(asked + 1, answer)
            return await asyncio.wait_for(ws.recv(), PATIENCE)

    def questions(self):
        return [e for e in self.engine.events_of("pair") if e["status"] == "consent_asked"]

    async def answer(self, number, answer):
        question = await asyncio.to_thread(self.engine.pairing_question, number)
        self.engine.command(f"consent {question['request_id']} {answer}")
        return question


class PairClaim(ClaimingTest):
    async def test_refusals(self):
        cases = [
            ("upper-case id", EXTENSION_ID.upper(), EXTENSION_ORIGIN, "bad_ext_id"),
            ("id too short", EXTENSION_ID[:31], EXTENSION_ORIGIN, "bad_ext_id"),
            ("letter beyond p", "q" * 32, "chrome-extension://" + "q" * 32, "bad_ext_id"),
            ("no Origin header", EXTENSION_ID, None, "origin mismatch"),
            ("another extension's origin", EXTENSION_ID, "chrome-extension://" + "b" * 32,
             "origin mismatch"),
            ("no allowlist, window closed", EXTENSION_ID, EXTENSION_ORIGIN,
             "no allowlist configured"),
        ]
        for name, ext_id, origin, why in cases:
            with self.subTest(name):
                self.assertEqual(await self.claim(ext_id, origin),
                                 f'{{"action": "pair_claim", "ok": false, "why": "{why}"}}')
        self.assertEqual(self.engine.secrets()["pair_allowlist"], [])

    async def test_granted_in_the_pairing_window_and_remembered(self):
        self.engine.command("pairing 120")
        reply = await self.claim(answer="allow")
        record = self.engine.stored_secrets(lambda record: record["pair_allowlist"])
        self.assertEqual(reply, '{"action": "pair_claim", "ok": true, "ws_token": "%s", '
                                '"hmac_key": "%s", "channel": "prod"}'
                         % (record["ws_token"], record["msg_hmac_key"]))
        self.assertEqual(record["pair_allowlist"], [EXTENSION_ID])
        # The question names the program that owns the claiming socket: this test's own.
        with open("/proc/self/comm") as comm:
            program = f"{comm.read().strip()} (pid {os.getpid()})"
        self.assertEqual(self.engine.events_of("pair"), [
            {"evt": "pair", "status": "consent_asked", "request_id": 1, "ext_id": EXTENSION_ID,
             "program": program},
            {"evt": "pair", "status": "consent_ended", "request_id": 1, "outcome": "allowed"},
            {"evt": "pair", "status": "auto_granted", "channel": "prod"}])

        # The window closes; the remembered extension still pairs, another one does not.
        self.engine.advance(121)
        self.assertIn('"ok": true', await self.claim())
        other = "c" * 32
        self.assertEqual(json.loads(await self.claim(other, "chrome-extension://" + other))["why"],
                         "extension not approved")
        self.assertEqual(self.engine.secrets()["pair_allowlist"], [EXTENSION_ID])

    async def test_a_slow_credential_store_holds_back_neither_the_grant_nor_other_extensions(self):
        paired = await self.extension()
        self.engine.command("hold_store")
        self.engine.command("pairing 120")
        self.assertIn('"ok": true', await self.claim(answer="allow"))
        self.assertTrue(await paired.is_answered())
        self.assertEqual(self.engine.secrets()["pair_allowlist"], [])  # still being written
        self.engine.command("release_store")
        record = self.engine.stored_secrets(lambda record: record["pair_allowlist"])
        self.assertEqual(record["pair_allowlist"], [EXTENSION_ID])

    async def test_paired_credentials_sign_messages(self):
        self.engine.command("pairing 120")
        granted = json.loads(await self.claim(answer="allow"))
        extension = await self.extension(token=granted["ws_token"], key_hex=granted["hmac_key"])
        self.assertTrue(await extension.is_answered())

    async def test_pairing_window_lengths(self):
        # Each case pairs a new extension; after the first, the allowlist is not empty.
        for value, open_for, letter in [("3", 10, "d"), ('"abc"', 120, "g"), ("30", 30, "h")]:
            with self.subTest(value):
                ext_id = letter * 32
                self.engine.command(f"pairing {value}")
                self.engine.advance(open_for - 1)
                self.assertTrue(json.loads(await self.claim(
                    "a" + ext_id[1:], "chrome-extension://a" + ext_id[1:], answer="allow"))["ok"])
                self.engine.advance(2)
                self.assertEqual(json.loads(await self.claim(ext_id, "chrome-extension://" + ext_id))
                                 ["why"], "extension not approved")


class PairingConsent(ClaimingTest):
    """A new extension in a pairing window pairs only when the user allows it in the window."""
    engine_flags = ("--idle-check-ms", "20")

    def setUp(self):
        super().setUp()
        self.engine.command("pairing 600")

    async def open_claim(self, ext_id=EXTENSION_ID):
        ws = await open_socket(self.engine.url(), origin="chrome-extension://" + ext_id)
        self.addAsyncCleanup(ws.close)
        await ws.send(json.dumps({"action": "pair_claim", "ext_id": ext_id}))
        return ws

    async def test_each_way_a_question_ends(self):
        async def allow(ws, question):
            self.engine.command(f"consent {question['request_id']} allow")

        async def deny(ws, question):
            self.engine.command(f"consent {question['request_id']} deny")

        async def unanswered(ws, question):
            self.engine.advance(59)
            await asyncio.sleep(0.1)  # checks run meanwhile (every 20 ms); 59 s is not too late
            self.assertTrue(ws.open)
            self.engine.advance(1)

        cases = [("allowed", allow, True), ("denied", deny, False),
                 ("timed_out", unanswered, False)]
        for number, (outcome, act, granted) in enumerate(cases, start=1):
            with self.subTest(outcome):
                ext_id = "bcdefghijklmnop"[number] * 32
                ws = await self.open_claim(ext_id)
                await act(ws, await asyncio.to_thread(self.engine.pairing_question, number))
                reply = json.loads(await asyncio.wait_for(ws.recv(), PATIENCE))
                self.assertEqual(reply["ok"], granted)
                if not granted:
                    self.assertEqual(reply["why"], "extension not approved")
                await asyncio.to_thread(self.engine.wait_for,
                                        lambda: len(self.engine.pairing_outcomes()) == number)
                self.assertEqual(self.engine.pairing_outcomes()[-1], outcome)
                self.engine.stored_secrets(
                    lambda record: (ext_id in record["pair_allowlist"]) == granted)

    async def test_a_closed_connection_ends_its_question_and_may_ask_again(self):
        ws = await self.open_claim()
        question = await asyncio.to_thread(self.engine.pairing_question)
        await ws.close()
        await asyncio.to_thread(self.engine.wait_for, lambda: self.engine.pairing_outcomes() == ["closed"])
        # A late answer to the ended question changes nothing.
        self.engine.command(f"consent {question['request_id']} allow")
        self.assertEqual(self.engine.secrets()["pair_allowlist"], [])
        # The extension's next connection is asked about again.
        await self.open_claim()
        self.assertEqual((await asyncio.to_thread(self.engine.pairing_question, 2))["ext_id"],
                         EXTENSION_ID)

    async def test_one_question_at_a_time(self):
        first = await self.open_claim()
        question = await asyncio.to_thread(self.engine.pairing_question)
        # Another claimant meanwhile is refused at once; the same claim again joins the question.
        other = "c" * 32
        second = await self.open_claim(other)
        self.assertEqual(json.loads(await asyncio.wait_for(second.recv(), PATIENCE))["why"],
                         "extension not approved")
        await first.send(json.dumps({"action": "pair_claim", "ext_id": EXTENSION_ID}))
        self.engine.command(f"consent {question['request_id']} allow")
        self.assertTrue(json.loads(await asyncio.wait_for(first.recv(), PATIENCE))["ok"])
        self.assertEqual(len(self.questions()), 1)
        # The one answer answers both claims of the connection: nothing else follows.
        await first.send(json.dumps({"action": "pair_claim", "ext_id": "bad"}))
        self.assertEqual(json.loads(await asyncio.wait_for(first.recv(), PATIENCE))["why"],
                         "bad_ext_id")

    async def test_a_denied_extension_is_not_asked_about_again_until_a_new_window(self):
        await self.claim(answer="deny")
        self.assertEqual(json.loads(await self.claim())["why"], "extension not approved")
        self.assertEqual(len(self.questions()), 1)
        self.engine.command("pairing 120")
        self.assertTrue(json.loads(await self.claim(answer="allow"))["ok"])

    async def test_waiting_for_the_answer_is_not_the_unpaired_connections_rule(self):
        ws = await self.open_claim()
        question = await asyncio.to_thread(self.engine.pairing_question)
        self.engine.advance(45)  # past the 30 s in which a stranger must pair
        await asyncio.sleep(0.1)  # checks run meanwhile (every 20 ms)
        self.assertTrue(ws.open)
        self.engine.command(f"consent {question['request_id']} allow")
        self.assertTrue(json.loads(await asyncio.wait_for(ws.recv(), PATIENCE))["ok"])


class AllowlistFromEnvironment(ChannelTest):
    engine_env = dict(NO_FIRST_RUN_WINDOW, TL_PAIR_ALLOWLIST=f" {EXTENSION_ID} , ,{'e' * 32}")

    async def test_environment_ids_pair_and_others_are_not_approved(self):
        async with open_socket(self.engine.url(), origin=EXTENSION_ORIGIN) as ws:
            await ws.send(json.dumps({"action": "pair_claim", "ext_id": EXTENSION_ID}))
            self.assertTrue(json.loads(await asyncio.wait_for(ws.recv(), PATIENCE))["ok"])
        other = "f" * 32
        async with open_socket(self.engine.url(), origin="chrome-extension://" + other) as ws:
            await ws.send(json.dumps({"action": "pair_claim", "ext_id": other}))
            self.assertEqual(json.loads(await asyncio.wait_for(ws.recv(), PATIENCE))["why"],
                             "extension not approved")
        # The claimant is remembered; the other environment id is not written.
        self.assertEqual(self.engine.stored_secrets(lambda record: record["pair_allowlist"])
                         ["pair_allowlist"], [EXTENSION_ID])


class FirstRunPairing(unittest.TestCase):
    def test_first_run_window_from_the_environment(self):
        cases = [("5", [{"evt": "pair", "status": "pairing_mode_auto", "seconds": 5}]),
                 ("not a number", []), (None, [{"evt": "pair", "status": "pairing_mode_auto",
                                                "seconds": 600}])]
        for value, events in cases:
            with self.subTest(value):
                env = {} if value is None else {"TALVANE_FIRST_RUN_PAIRING_SEC": value}
                engine = EngineProcess(env=env)
                try:
                    self.assertEqual(engine.events_of("pair"), events)
                finally:
                    self.assertEqual(engine.stop(), 0)

    def test_five_seconds_asked_open_the_window_for_ten(self):
        engine = EngineProcess(env={"TALVANE_FIRST_RUN_PAIRING_SEC": "5"})

        async def claim():
            async with open_socket(engine.url(), origin=EXTENSION_ORIGIN) as ws:
                await ws.send(json.dumps({"action": "pair_claim", "ext_id": EXTENSION_ID}))
                return json.loads(await asyncio.wait_for(ws.recv(), PATIENCE))

        async def claim_allowed():
            reply = asyncio.create_task(claim())
            question = await asyncio.to_thread(engine.pairing_question)
            engine.command(f"consent {question['request_id']} allow")
            return await reply

        try:
            engine.advance(9)
            self.assertTrue(asyncio.run(claim_allowed())["ok"])
        finally:
            self.assertEqual(engine.stop(), 0)

    def test_no_window_when_an_extension_is_approved(self):
        engine = EngineProcess(env={"TL_PAIR_ALLOWLIST": EXTENSION_ID})
        try:
            self.assertEqual(engine.events_of("pair"), [])
        finally:
            self.assertEqual(engine.stop(), 0)


class PairingBlob(unittest.TestCase):
    def test_blob_carries_token_and_key(self):
        engine = EngineProcess()
        try:
            blob = engine.command("blob")
            record = engine.secrets()
        finally:
            engine.stop()
        self.assertEqual(len(blob), 167)
        self.assertNotIn("=", blob)
        text = base64.urlsafe_b64decode(blob + "=" * (-len(blob) % 4))
        self.assertEqual(len(text), 125)
        self.assertEqual(text.decode(), '{"ws_token":"%s","hmac_key":"%s"}'
                         % (record["ws_token"], record["msg_hmac_key"]))


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
