"""Abuse of the engine's socket by local processes, against the real server: handshakes that
never complete and a flood of connections must not keep the paired extension out (it gets in and
has its answer within a second) nor make the engine's memory grow without bound; fragments that
add up past the 1,000,000-byte limit close the connection with 1009.
"""
import asyncio
import json
import socket
import time
import unittest

import websockets

from extension_peer import EXTENSION_ORIGIN, EngineProcess, Extension

FLOOD_SECONDS = 3
FLOOD_PER_SECOND = 300


def resident_bytes(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) * 1024
    raise AssertionError("no VmRSS")


class SocketAbuse(unittest.IsolatedAsyncioTestCase):
    async def asyncSetUp(self):
        self.engine = EngineProcess()
        self.addCleanup(self.engine.stop)

    async def answered_within_a_second(self):
        """Connects as the paired extension (trying again on 1013, as the extension does) and
        asks a signed peek; the seconds that took."""
        started = time.monotonic()
        while True:
            try:
                extension = await Extension.connect(self.engine)
                reply = json.loads(await extension.request(
                    {"action": "peek", "domain": "example.com", "req_id": "probe"}, ))
                await extension.close()
                self.assertEqual(reply["req_id"], "probe")
                return time.monotonic() - started
            except websockets.ConnectionClosed as closed:
                self.assertEqual(closed.rcvd.code if closed.rcvd else None, 1013)
            except websockets.InvalidStatus:
                pass
            self.assertLess(time.monotonic() - started, 1.0)

    async def flood(self):
        """Hundreds of connections per second: half open the socket and leave at once, half
        complete a WebSocket handshake and close."""
        deadline = time.monotonic() + FLOOD_SECONDS
        opened = 0
        while time.monotonic() < deadline:
            tick = time.monotonic()
            for i in range(FLOOD_PER_SECOND // 10):
                if i % 2:
                    socket.create_connection(("127.0.0.1", self.engine.port)).close()
                else:
                    try:
                        ws = await websockets.connect(self.engine.url(), origin=EXTENSION_ORIGIN,
                                                      open_timeout=1)
                        await ws.close()
                    except (websockets.InvalidHandshake, websockets.ConnectionClosed,
                            asyncio.TimeoutError, OSError):
                        pass
                opened += 1
            await asyncio.sleep(max(0.0, 0.1 - (time.monotonic() - tick)))
        return opened

    async def test_stalled_handshakes_and_a_flood_keep_no_one_out(self):
        stalled = []
        for i in range(10):
            sock = socket.create_connection(("127.0.0.1", self.engine.port))
            if i % 2:
                sock.sendall(b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n")  # and never the rest
            stalled.append(sock)
        self.assertLess(await self.answered_within_a_second(), 1.0)

        before = resident_bytes(self.engine.process.pid)
        flood = asyncio.create_task(self.flood())
        await asyncio.sleep(FLOOD_SECONDS / 2)
        self.assertLess(await self.answered_within_a_second(), 1.0)
        opened = await flood
        self.assertGreaterEqual(opened, FLOOD_SECONDS * 100)  # hundreds per second
        after = resident_bytes(self.engine.process.pid)
        self.assertLess(after - before, 32 * 1024 * 1024, f"{before} -> {after}")
        self.assertLess(await self.answered_within_a_second(), 1.0)
        for sock in stalled:
            sock.close()

    async def test_fragments_past_the_limit_close_with_1009(self):
        async with websockets.connect(self.engine.url(), max_size=None) as ws:
            fragments = ("x" * 100_000 for _ in range(11))  # 1,100,000 bytes in one message
            with self.assertRaises(websockets.ConnectionClosed):
                await ws.send(fragments)
                await asyncio.wait_for(ws.recv(), 5)
            self.assertEqual(ws.close_code, 1009)


if __name__ == "__main__":
    unittest.main()
