"""The engine's WebSocket server against a client we did not write (python3-websockets) and a
raw socket that misbehaves: shutdown closes open connections with 1001 "Server shutdown", a
peer that never answers the close does not hold the engine up, a silent peer is dropped by the
keep-alive, and a message over 1,000,000 bytes ends the connection with 1009.
"""
import asyncio
import sys
import unittest

import websockets

from extension_peer import PATIENCE, EngineProcess, open_socket, raw_handshake, read_to_end


class EngineWebSocket(unittest.TestCase):
    def test_shutdown_closes_connections_with_1001(self):
        engine = EngineProcess()

        async def scenario():
            async with open_socket(f"ws://127.0.0.1:{engine.port}") as ws:
                # Admitted first, so that the stop finds it among the engine's connections.
                await asyncio.to_thread(engine.wait_for, lambda: engine.events_of("ws"))
                await asyncio.get_running_loop().run_in_executor(None, engine.stop)
                with self.assertRaises(websockets.ConnectionClosed):
                    await asyncio.wait_for(ws.recv(), PATIENCE)
                return ws.close_code, ws.close_reason

        code, reason = asyncio.run(scenario())
        self.assertEqual((code, reason), (1001, "Server shutdown"))
        self.assertEqual(engine.process.returncode, 0)

    def test_peer_that_never_answers_the_close_does_not_hold_up_the_stop(self):
        engine = EngineProcess()
        silent = raw_handshake(engine.port)
        engine.wait_for(lambda: engine.events_of("ws"))  # admitted: the stop will close it
        # The engine ends while the peer still holds its connection and has read nothing.
        self.assertEqual(engine.stop(), 0)
        received = read_to_end(silent)
        silent.close()
        # What the peer was sent and never answered: the close, 1001 "Server shutdown".
        self.assertIn(b"\x88\x11\x03\xe9Server shutdown", received)

    def test_silent_peer_is_dropped_by_the_keep_alive(self):
        engine = EngineProcess("--ping-ms", 200, "--pong-ms", 100)
        silent = raw_handshake(engine.port)
        received = read_to_end(silent)  # a ping arrives, is not answered, then the end
        self.assertTrue(received.startswith(b"\x89"), received)  # the ping frame
        silent.close()
        self.assertEqual(engine.stop(), 0)

    def test_message_over_the_limit_closes_with_1009(self):
        engine = EngineProcess()

        async def scenario():
            async with open_socket(f"ws://127.0.0.1:{engine.port}", max_size=None) as ws:
                # The server may close while the message is still going out.
                with self.assertRaises(websockets.ConnectionClosed):
                    await ws.send("x" * 1_000_001)
                    await asyncio.wait_for(ws.recv(), PATIENCE)
                return ws.close_code

        self.assertEqual(asyncio.run(scenario()), 1009)
        self.assertEqual(engine.stop(), 0)

    def test_message_at_the_limit_is_accepted(self):
        engine = EngineProcess()

        async def scenario():
            async with open_socket(f"ws://127.0.0.1:{engine.port}", max_size=None) as ws:
                await ws.send("x" * 1_000_000)
                # The pong comes after the engine has read the whole message.
                await asyncio.wait_for(await ws.ping(), PATIENCE)
                return ws.open

        self.assertTrue(asyncio.run(scenario()))
        self.assertEqual(engine.stop(), 0)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
