"""The engine's WebSocket server against a client we did not write (python3-websockets) and a
raw socket that misbehaves: shutdown closes open connections with 1001 "Server shutdown", a
peer that never answers the close does not hold the engine up, a silent peer is dropped by the
keep-alive, and a message over 1,000,000 bytes ends the connection with 1009.
"""
import asyncio
import base64
import os
import socket
import sys
import time
import unittest

import websockets

from extension_peer import EngineProcess

def raw_handshake(port):
    """A WebSocket client that completes the handshake and then never reads or answers."""
    sock = socket.create_connection(("127.0.0.1", port))
    key = base64.b64encode(os.urandom(16)).decode()
    sock.sendall((f"GET / HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nUpgrade: websocket\r\n"
                  f"Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\n"
                  "Sec-WebSocket-Version: 13\r\n\r\n").encode())
    response = b""
    while b"\r\n\r\n" not in response:
        response += sock.recv(1024)
    assert response.startswith(b"HTTP/1.1 101"), response
    return sock


class EngineWebSocket(unittest.TestCase):
    def test_shutdown_closes_connections_with_1001(self):
        engine = EngineProcess()

        async def scenario():
            async with websockets.connect(f"ws://127.0.0.1:{engine.port}") as ws:
                await asyncio.get_running_loop().run_in_executor(None, engine.stop)
                with self.assertRaises(websockets.ConnectionClosed):
                    await asyncio.wait_for(ws.recv(), 5)
                return ws.close_code, ws.close_reason

        code, reason = asyncio.run(scenario())
        self.assertEqual((code, reason), (1001, "Server shutdown"))
        self.assertEqual(engine.process.returncode, 0)

    def test_peer_that_never_answers_the_close_does_not_hold_up_the_stop(self):
        engine = EngineProcess()
        silent = raw_handshake(engine.port)
        started = time.monotonic()
        self.assertEqual(engine.stop(), 0)
        self.assertLess(time.monotonic() - started, 5)
        silent.close()

    def test_silent_peer_is_dropped_by_the_keep_alive(self):
        engine = EngineProcess("--ping-ms", 200, "--pong-ms", 100)
        silent = raw_handshake(engine.port)
        silent.settimeout(5)
        received = b""
        try:
            while chunk := silent.recv(4096):  # a ping arrives, is not answered, then EOF
                received += chunk
        except ConnectionResetError:
            pass
        self.assertTrue(received.startswith(b"\x89"), received)  # the ping frame
        silent.close()
        self.assertEqual(engine.stop(), 0)

    def test_message_over_the_limit_closes_with_1009(self):
        engine = EngineProcess()

        async def scenario():
            async with websockets.connect(f"ws://127.0.0.1:{engine.port}", max_size=None) as ws:
                # The server may close while the message is still going out.
                with self.assertRaises(websockets.ConnectionClosed):
                    await ws.send("x" * 1_000_001)
                    await asyncio.wait_for(ws.recv(), 5)
                return ws.close_code

        self.assertEqual(asyncio.run(scenario()), 1009)
        self.assertEqual(engine.stop(), 0)

    def test_message_at_the_limit_is_accepted(self):
        engine = EngineProcess()

        async def scenario():
            async with websockets.connect(f"ws://127.0.0.1:{engine.port}", max_size=None) as ws:
                await ws.send("x" * 1_000_000)
                await ws.ping()
                return ws.open

        self.assertTrue(asyncio.run(scenario()))
        self.assertEqual(engine.stop(), 0)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
