"""Abuse of the engine's socket by local processes, against the real server: handshakes that
never complete and a flood of connections must not keep the paired extension out (it gets in
and has its answer before, during and after the flood) nor make the engine's memory grow without
bound, and the engine still listens afterwards; fragments that add up past the 1,000,000-byte
limit close the connection with 1009.
"""
import asyncio
import json
import socket
import sys
import time
import unittest

import websockets

from extension_peer import (EXTENSION_ORIGIN, PATIENCE, EngineProcess, Extension, client_frame,
                            open_socket, raw_handshake, read_to_end)

FLOOD_ATTEMPTS = 600  # half bare TCP connect-and-close, half WebSocket handshake-and-close
FLOOD_BEFORE_PROBE = 100  # attempts made before the extension asks during the flood
# Ends the flood early on a machine too busy to make all its attempts: the flood is the load,
# not what is asserted, and the extension's answers during and after it are checked either way.
FLOOD_CAP_SECONDS = 120


def resident_bytes(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) * 1024
    raise AssertionError("no VmRSS")


class Flood:
    """Connections opened one after another as fast as this process can: odd attempts open the
    socket and leave at once, even ones complete a WebSocket handshake and close. Runs while
    `keep_going` is set, then up to FLOOD_ATTEMPTS attempts (or FLOOD_CAP_SECONDS)."""

    def __init__(self, engine):
        self.engine = engine
        self.attempts = 0
        self.handshake_failures = 0
        self.seconds = 0.0
        self.keep_going = asyncio.Event()
        self.under_way = asyncio.Event()  # set once FLOOD_BEFORE_PROBE attempts are made

    async def run(self):
        started = time.monotonic()
        while self.keep_going.is_set() or (self.attempts < FLOOD_ATTEMPTS and
                                           time.monotonic() - started < FLOOD_CAP_SECONDS):
            if self.attempts % 2:
                socket.create_connection(("127.0.0.1", self.engine.port)).close()
                await asyncio.sleep(0)  # let the extension's connection move on meanwhile
            else:
                try:
                    ws = await open_socket(self.engine.url(), origin=EXTENSION_ORIGIN)
                    await ws.close()
                except (websockets.InvalidHandshake, websockets.ConnectionClosed,
                        asyncio.TimeoutError, OSError):
                    self.handshake_failures += 1
            self.attempts += 1
            if self.attempts >= FLOOD_BEFORE_PROBE:
                self.under_way.set()
        self.seconds = time.monotonic() - started
        return self.attempts


class SocketAbuse(unittest.IsolatedAsyncioTestCase):
    async def asyncSetUp(self):
        self.engine = EngineProcess()
        self.addCleanup(self.engine.stop)

    async def extension_is_answered(self):
        """Connects as the paired extension (trying again on 1013, as the extension does) and
        asks a signed peek, which must be answered."""
        deadline = time.monotonic() + PATIENCE
        tries = 0
        while True:
            tries += 1
            try:
                extension = await Extension.connect(self.engine)
                reply = json.loads(await extension.request(
                    {"action": "peek", "domain": "example.com", "req_id": "probe"}))
                await extension.close()
                self.assertEqual(reply["req_id"], "probe")
                return tries
            except websockets.ConnectionClosed as closed:
                # Only "try again later" (all connection slots taken) is a reason to retry.
                self.assertEqual(closed.rcvd.code if closed.rcvd else None, 1013)
            self.assertLess(time.monotonic(), deadline,
                            f"the extension was kept out through {tries} tries")
            await asyncio.sleep(0.05)  # the extension's pause before it tries again

    async def test_stalled_handshakes_and_a_flood_keep_no_one_out(self):
        stalled = []
        for i in range(10):
            sock = socket.create_connection(("127.0.0.1", self.engine.port))
            if i % 2:
                sock.sendall(b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n")  # and never the rest
            stalled.append(sock)
        await self.extension_is_answered()

        before = resident_bytes(self.engine.process.pid)
        flood = Flood(self.engine)
        flood.keep_going.set()  # until the extension has had its answer during the flood
        flooding = asyncio.create_task(flood.run())
        try:
            under_way = asyncio.create_task(flood.under_way.wait())
            await asyncio.wait([under_way, flooding], timeout=PATIENCE,
                               return_when=asyncio.FIRST_COMPLETED)
            if flooding.done():
                flooding.result()  # what stopped the flood before the extension could ask
            self.assertTrue(under_way.done(), f"the flood made {flood.attempts} attempts")
            during_from = flood.attempts
            tries = await self.extension_is_answered()
            during_to = flood.attempts
        finally:
            flood.keep_going.clear()
        attempts = await flooding
        print(f"flood: {attempts} attempts in {flood.seconds:.1f} s, "
              f"{flood.handshake_failures} handshakes refused or failed; the extension was "
              f"answered after {tries} tries while attempts {during_from} to {during_to} went on",
              file=sys.stderr)

        after = resident_bytes(self.engine.process.pid)
        self.assertLess(after - before, 32 * 1024 * 1024, f"{before} -> {after}")
        socket.create_connection(("127.0.0.1", self.engine.port)).close()  # still listening
        await self.extension_is_answered()
        for sock in stalled:
            sock.close()

    def test_fragments_past_the_limit_close_with_1009(self):
        # Sent by hand, and the reply read from the socket's buffer: a client library that hits
        # the closed connection while still sending may drop the close it had already received.
        sock = raw_handshake(self.engine.port)
        try:
            for i in range(11):  # 1,100,000 bytes in one message
                sock.sendall(client_frame(0x1 if i == 0 else 0x0, b"x" * 100_000, final=i == 10))
        except OSError:
            pass  # the engine may close while the message is still going out
        received = read_to_end(sock)
        sock.close()
        self.assertIn(b"\x88\x02\x03\xf1", received)  # a close frame, code 1009

if __name__ == "__main__":
    unittest.main()
