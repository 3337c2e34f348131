"""Everything at once against one engine: three extension connections sending signed traffic
(look-ups, captured logins, collections) while the host replaces the vault, opens pairing,
starts one-click logins and ends capture reviews, and then the host stops the engine in the
middle of it all. The engine must answer throughout and stop cleanly; under ThreadSanitizer any
race between the loop thread and the host thread fails the run.
"""
import asyncio
import json
import threading
import unittest

import websockets

from extension_peer import EngineProcess, Extension

ROUNDS = 40


def vault(generation):
    return {"version": 1, "created": 1, "updated": 1, "collections": [],
            "entries": [{"id": f"u{i}", "domain": f"site{i}.example.com", "username": f"user{i}",
                         "password": f"pw-{generation}-{i}", "collections": []}
                        for i in range(20)]}


class Stress(unittest.IsolatedAsyncioTestCase):
    async def asyncSetUp(self):
        self.engine = EngineProcess("--launcher-wait-ms", "50")
        self.addCleanup(self.engine.stop)
        self.engine.set_vault(vault(0))

    def host_traffic(self, stop):
        generation = 0
        while not stop.is_set():
            generation += 1
            self.engine.set_vault(vault(generation))
            self.engine.command("pairing 60")
            self.engine.command(f"trigger site{generation % 20}.example.com")
            self.engine.command(f"review_done fp{generation}")

    async def extension_traffic(self, extension, number):
        for round_ in range(ROUNDS):
            await extension.send({"action": "save", "domain": f"site{round_}.example.com",
                                  "username": f"new{number}", "password": f"typed-{round_}"})
            await extension.send({"action": "collections_create", "name": f"c{number}-{round_}",
                                  "req_id": f"c{round_}"})
            reply = json.loads(await extension.request(
                {"action": "peek", "domain": f"site{round_ % 20}.example.com",
                 "req_id": f"p{number}-{round_}"}))
            # Replies to other actions and "login" broadcasts may come first.
            while reply.get("req_id") != f"p{number}-{round_}":
                reply = json.loads(await extension.receive_text())

    async def test_mixed_traffic_then_stop(self):
        extensions = [await Extension.connect(self.engine) for _ in range(3)]
        stop = threading.Event()
        host = threading.Thread(target=self.host_traffic, args=(stop,))
        host.start()
        try:
            await asyncio.gather(*(self.extension_traffic(extension, number)
                                   for number, extension in enumerate(extensions)))
        finally:
            stop.set()
            host.join()
        # Stop while the extensions are still sending.
        senders = [asyncio.create_task(self.keep_sending(extension)) for extension in extensions]
        await asyncio.sleep(0.1)
        self.assertEqual(await asyncio.to_thread(self.engine.stop), 0)
        await asyncio.gather(*senders)

    @staticmethod
    async def keep_sending(extension):
        try:
            while True:
                await extension.send({"action": "peek", "domain": "site1.example.com",
                                      "req_id": "late"})
                await asyncio.sleep(0.005)
        except websockets.ConnectionClosed:
            pass


if __name__ == "__main__":
    unittest.main()
