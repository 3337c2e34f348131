"""The browser extension's side of the channel, written from the wire contract alone: pairing,
the signed envelope (HMAC-SHA256 over Python's sorted, compact, raw UTF-8 JSON) and a host
process running the real engine whose clock the test moves; and a raw WebSocket client for peers
that misbehave.
"""
import asyncio
import base64
import hashlib
import hmac
import json
import os
import queue
import socket
import struct
import subprocess
import tempfile
import threading
import time

import websockets

from vault_crypto import decrypt_vault

EXTENSION_ID = "abcdefghijklmnopabcdefghijklmnop"
EXTENSION_ORIGIN = f"chrome-extension://{EXTENSION_ID}"

# The longest any test waits for something that must happen: a reply, an event, a close, a
# process ending. A passing test never waits it out, so it is generous enough for a machine
# whose cores and disk are busy with other work. Waits that show something does NOT happen stay
# short instead: a slow machine can only make those pass.
PATIENCE = 60


def open_socket(url, **options):
    """websockets.connect with the waits of a loaded machine: a generous handshake, and no
    keep-alive pings of the client's own (the extension sends none; a late pong while the
    engine is busy saving would end the connection from this side)."""
    return websockets.connect(url, **dict({"open_timeout": PATIENCE, "ping_interval": None},
                                          **options))


def raw_handshake(port):
    """A WebSocket connection on a plain socket, the handshake done and nothing else: it reads
    and answers nothing unless the test does."""
    sock = socket.create_connection(("127.0.0.1", port), timeout=PATIENCE)
    key = base64.b64encode(os.urandom(16)).decode()
    sock.sendall((f"GET / HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nUpgrade: websocket\r\n"
                  f"Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\n"
                  "Sec-WebSocket-Version: 13\r\n\r\n").encode())
    response = b""
    while b"\r\n\r\n" not in response:
        chunk = sock.recv(1024)
        assert chunk, response
        response += chunk
    assert response.startswith(b"HTTP/1.1 101"), response
    return sock


def client_frame(opcode, payload, final=True):
    """One frame as a client must send it: masked with a random key."""
    length = len(payload)
    if length < 126:
        head = struct.pack(">BB", opcode | (0x80 if final else 0), 0x80 | length)
    elif length < 1 << 16:
        head = struct.pack(">BBH", opcode | (0x80 if final else 0), 0x80 | 126, length)
    else:
        head = struct.pack(">BBQ", opcode | (0x80 if final else 0), 0x80 | 127, length)
    mask = os.urandom(4)
    key = int.from_bytes((mask * (length // 4 + 1))[:length], "big")
    return head + mask + (int.from_bytes(payload, "big") ^ key).to_bytes(length, "big")


def read_to_end(sock):
    """Everything the engine sends on a raw socket until it closes the connection."""
    received = b""
    try:
        while chunk := sock.recv(65536):
            received += chunk
    except ConnectionResetError:
        pass
    return received


class EngineProcess:
    """tests/tools/engine_host: a real engine with a fresh secrets record, on a free port unless
    a test names one (the browser tests take the product's own)."""

    def __init__(self, *flags, env=None, port=0):
        self.dir = tempfile.TemporaryDirectory()
        environment = dict(os.environ)
        environment.update(env or {})
        self.process = subprocess.Popen([os.environ["ENGINE_HOST"], self.dir.name, str(port), *map(str, flags)],
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True, env=environment)
        self.events = []
        self.started = []
        self.log = []
        self._changed = threading.Condition()
        self._answers = queue.Queue()
        self.port = None
        self.now = None
        threading.Thread(target=self._read_output, daemon=True).start()
        threading.Thread(target=self._read_log, daemon=True).start()
        self.wait_for(lambda: self.port is not None and self.now is not None)

    def _read_output(self):
        for line in self.process.stdout:
            line = line.rstrip("\n")
            with self._changed:
                if line.startswith("event "):
                    self.events.append(json.loads(line[6:]))
                elif line.startswith("start "):
                    self.started.append(json.loads(line[6:]))
                elif line.startswith("port "):
                    self.port = int(line[5:])
                elif line.startswith("clock "):
                    self.now = int(line[6:])
                else:
                    self._answers.put(line)
                self._changed.notify_all()

    def _read_log(self):
        for line in self.process.stderr:
            with self._changed:
                self.log.append(line.rstrip("\n"))
                self._changed.notify_all()

    def wait_for(self, condition, timeout=PATIENCE):
        deadline = time.monotonic() + timeout
        with self._changed:
            while not condition():
                left = deadline - time.monotonic()
                if self.process.poll() is not None:
                    raise AssertionError("the engine host ended before the condition held")
                if left <= 0:
                    raise AssertionError(f"condition not reached in {timeout} s")
                self._changed.wait(left)

    def command(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()
        answer = self._answers.get(timeout=PATIENCE)
        assert answer.startswith("ok"), answer
        return answer[3:]

    def advance(self, seconds):
        self.command(f"advance {seconds}")
        self.now += seconds

    def secrets(self):
        return json.loads(self.command("secrets"))

    def stored_secrets(self, condition):
        """The stored secrets record once `condition` holds for it: the record may be written
        after the reply that announced the change."""
        deadline = time.monotonic() + PATIENCE
        while not condition(record := self.secrets()):
            if time.monotonic() > deadline:
                raise AssertionError(f"stored secrets never matched: {sorted(record)}")
            time.sleep(0.01)  # polling the store: the host announces no write
        return record

    def set_vault(self, document):
        self.command("vault " + json.dumps(document))

    def vault(self):
        return json.loads(self.command("dump"))

    def events_of(self, evt):
        with self._changed:
            return [event for event in self.events if event["evt"] == evt]

    def pairing_question(self, number=1):
        """The `number`th question raised about a new extension, once it has been raised."""
        asked = lambda: [e for e in self.events_of("pair") if e["status"] == "consent_asked"]  # noqa: E731
        self.wait_for(lambda: len(asked()) >= number)
        return asked()[number - 1]

    def allow_new_extension(self):
        """Answers Allow, as the user would, to each question about a new extension until one of
        them ends allowed (an earlier one may end first, with its connection)."""
        answered = set()
        unanswered = lambda: [e for e in self.events_of("pair") if e["status"] == "consent_asked"  # noqa: E731
                              and e["request_id"] not in answered]
        while True:
            self.wait_for(lambda: "allowed" in self.pairing_outcomes() or unanswered())
            if "allowed" in self.pairing_outcomes():
                return
            for question in unanswered():
                self.command(f"consent {question['request_id']} allow")
                answered.add(question["request_id"])

    def pairing_outcomes(self):
        """How each question about a new extension ended, in order."""
        return [e["outcome"] for e in self.events_of("pair") if e["status"] == "consent_ended"]

    def vault_file(self, key=b"\x42" * 32):
        """The vault as saved on disk, decrypted here with Python's cryptography."""
        with open(os.path.join(self.dir.name, "vault.enc"), "rb") as f:
            return json.loads(decrypt_vault(f.read(), key))

    def url(self):
        return f"ws://127.0.0.1:{self.port}"

    def end(self, timeout=PATIENCE):
        """Stops the engine and keeps its data directory; its exit status."""
        if self.process.poll() is None:
            self.process.stdin.close()
            self.process.wait(timeout=timeout)
        return self.process.returncode

    def stop(self, timeout=PATIENCE):
        status = self.end(timeout)
        self.dir.cleanup()
        return status


def canonical(message):
    return json.dumps(message, sort_keys=True, separators=(",", ":"), ensure_ascii=False)


def sign(message, key_hex):
    return hmac.new(bytes.fromhex(key_hex), canonical(message).encode("utf-8"),
                    hashlib.sha256).hexdigest()


ENGINE_MEMBERS = ("engine_ts", "reply_to", "engine_sig")


def engine_signed(message, key_hex, now, reply_to=None):
    """Whether `message` carries the engine's signature as the extension checks it: "engine_sig"
    over the canonical form of the rest, "engine_ts" within 120 s of `now`, and, for a reply,
    "reply_to" naming the request's counter."""
    body = {k: v for k, v in message.items() if k != "engine_sig"}
    if not hmac.compare_digest(str(message.get("engine_sig", "")), sign(body, key_hex)):
        return False
    if not isinstance(message.get("engine_ts"), int) or abs(message["engine_ts"] - now) > 120:
        return False
    return reply_to is None or message.get("reply_to") == reply_to


class Extension:
    """One connection of the extension: signs every message with the next counter."""

    def __init__(self, engine, ws, token, key_hex):
        self.engine, self.ws, self.token, self.key_hex = engine, ws, token, key_hex
        self.counter = 0

    @classmethod
    async def connect(cls, engine, token=None, key_hex=None, origin=EXTENSION_ORIGIN, **options):
        if token is None:
            record = engine.secrets()
            token, key_hex = record["ws_token"], record["msg_hmac_key"]
        ws = await open_socket(engine.url(), origin=origin, compression=None, **options)
        return cls(engine, ws, token, key_hex)

    def envelope(self, message, counter=None, ts=None):
        if counter is None:
            self.counter += 1
            counter = self.counter
        body = dict(message, ws_token=self.token, counter=counter,
                    ts=self.engine.now if ts is None else ts)
        return dict(body, sig=sign(body, self.key_hex))

    async def send(self, message, **envelope):
        await self.ws.send(json.dumps(self.envelope(message, **envelope), ensure_ascii=False))

    async def request(self, message, **envelope):
        await self.send(message, **envelope)
        return await self.receive_text()

    async def receive_text(self, timeout=PATIENCE):
        """The next message, checked as the extension checks what the engine signs, and written
        again without the signature's members (so that tests compare what the engine says)."""
        return self.unsigned_text(await self.receive_signed_text(timeout))

    async def receive_signed_text(self, timeout=PATIENCE):
        """The next message as it came; every message after the pair claim must be signed."""
        text = await asyncio.wait_for(self.ws.recv(), timeout)
        message = json.loads(text)
        if message.get("action") != "pair_claim":
            reply_to = message.get("reply_to")
            if reply_to is not None and not (isinstance(reply_to, int)
                                             and 0 < reply_to <= self.counter):
                raise AssertionError(f"reply to a request never sent: {reply_to}")
            if not engine_signed(message, self.key_hex, self.engine.now):
                raise AssertionError(f"not signed by the engine: {text}")
        return text

    @staticmethod
    def unsigned_text(text):
        message = json.loads(text)
        if "engine_sig" not in message:
            return text
        return json.dumps({k: v for k, v in message.items() if k not in ENGINE_MEMBERS})

    async def is_answered(self):
        """Whether the connection still gets answers: a signed peek comes back."""
        reply = await self.request({"action": "peek", "domain": "example.com", "req_id": "probe"})
        return json.loads(reply)["req_id"] == "probe"

    async def close(self):
        await self.ws.close()
