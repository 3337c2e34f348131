"""The browser extension's side of the channel, written from the wire contract alone: pairing,
the signed envelope (HMAC-SHA256 over Python's sorted, compact, raw UTF-8 JSON) and a host
process running the real engine whose clock the test moves.
"""
import asyncio
import hashlib
import hmac
import json
import os
import queue
import struct
import subprocess
import tempfile
import threading
import time

import websockets
from cryptography.hazmat.primitives.ciphers.aead import AESGCM

EXTENSION_ID = "abcdefghijklmnopabcdefghijklmnop"
EXTENSION_ORIGIN = f"chrome-extension://{EXTENSION_ID}"


class EngineProcess:
    """tests/tools/engine_host: a real engine on a free port with a fresh secrets record."""

    def __init__(self, *flags, env=None):
        self.dir = tempfile.TemporaryDirectory()
        environment = dict(os.environ)
        environment.update(env or {})
        self.process = subprocess.Popen([os.environ["ENGINE_HOST"], self.dir.name, "0", *map(str, flags)],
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

    def wait_for(self, condition, timeout=10):
        deadline = time.monotonic() + timeout
        with self._changed:
            while not condition():
                left = deadline - time.monotonic()
                if left <= 0 or self.process.poll() is not None:
                    raise AssertionError("condition not reached")
                self._changed.wait(left)

    def command(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()
        answer = self._answers.get(timeout=10)
        assert answer.startswith("ok"), answer
        return answer[3:]

    def advance(self, seconds):
        self.command(f"advance {seconds}")
        self.now += seconds

    def secrets(self):
        return json.loads(self.command("secrets"))

    def set_vault(self, document):
        self.command("vault " + json.dumps(document))

    def vault(self):
        return json.loads(self.command("dump"))

    def events_of(self, evt):
        with self._changed:
            return [event for event in self.events if event["evt"] == evt]

    def vault_file(self, key=b"\x42" * 32):
        """The vault as saved on disk, decrypted here with Python's cryptography."""
        with open(os.path.join(self.dir.name, "vault.enc"), "rb") as f:
            image = f.read()
        (header_length,) = struct.unpack(">H", image[6:8])
        sealed = image[8 + header_length:]
        return json.loads(AESGCM(key).decrypt(sealed[:12], sealed[12:], image[:6]))

    def url(self):
        return f"ws://127.0.0.1:{self.port}"

    def end(self, timeout=10):
        """Stops the engine and keeps its data directory; its exit status."""
        if self.process.poll() is None:
            self.process.stdin.close()
            self.process.wait(timeout=timeout)
        return self.process.returncode

    def stop(self, timeout=10):
        status = self.end(timeout)
        self.dir.cleanup()
        return status


def canonical(message):
    return json.dumps(message, sort_keys=True, separators=(",", ":"), ensure_ascii=False)


def sign(message, key_hex):
    return hmac.new(bytes.fromhex(key_hex), canonical(message).encode("utf-8"),
                    hashlib.sha256).hexdigest()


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
        ws = await websockets.connect(engine.url(), origin=origin, compression=None, **options)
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

    async def receive_text(self, timeout=5):
        return await asyncio.wait_for(self.ws.recv(), timeout)

    async def is_answered(self):
        """Whether the connection still gets answers: a signed peek comes back."""
        reply = await self.request({"action": "peek", "domain": "example.com", "req_id": "probe"})
        return json.loads(reply)["req_id"] == "probe"

    async def close(self):
        await self.ws.close()
