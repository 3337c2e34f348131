"""Everything at once against one engine: three extension connections sending signed traffic
(look-ups, captured logins, collections) while the host replaces the vault, opens pairing,
starts one-click logins and ends capture reviews, and then the host stops the engine in the
middle of it all. The engine must answer every request throughout, each connection's look-ups
in the order asked, and stop cleanly; under ThreadSanitizer any race between the loop thread and
the host thread fails the run.

The engine saves the vault, with its fsyncs, on its loop thread while it handles the collection
actions, so on a busy disk replies come late: each reply gets a generous bound, and the
distribution of round-trip times goes to standard error, so that a log shows how late they were.
"""
import asyncio
import json
import statistics
import sys
import threading
import time
import unittest

import websockets

from extension_peer import PATIENCE, EngineProcess, Extension

ROUNDS = 40
# The host may run this many rounds of its commands for each round an extension has had answered
# (and as many before the first): paced by the engine's progress, not by the speed of this
# process. A host thread let loose would, on a machine where the engine sends more slowly than
# it is commanded, pile up "login" broadcasts without bound, and the replies queued behind them
# would come arbitrarily late.
HOST_ROUNDS_PER_ROUND = 5
SENDS_BEFORE_STOP = 5  # each connection has sent this many look-ups when the stop is asked


def vault(generation):
    return {"version": 1, "created": 1, "updated": 1, "collections": [],
            "entries": [{"id": f"u{i}", "domain": f"site{i}.example.com", "username": f"user{i}",
                         "password": f"pw-{generation}-{i}", "collections": []}
                        for i in range(20)]}


class Connection:
    """One extension connection whose incoming messages are read as they come, each reply
    matched by its req_id to the request it answers."""

    def __init__(self, extension):
        self.extension = extension
        self.sent = {}  # req_id -> when it was sent
        self.round_trips = {}  # req_id -> (action asked, seconds until its reply)
        self.peeks_asked = []
        self.peeks_answered = []
        self.answered_twice = []
        self.changed = asyncio.Condition()
        self.reader = asyncio.create_task(self.read())

    async def read(self):
        try:
            async for text in self.extension.ws:
                reply = json.loads(text)
                req_id = reply.get("req_id")
                if req_id not in self.sent:
                    continue  # "login" broadcasts and the replies to the look-ups at the stop
                if req_id in self.round_trips:
                    self.answered_twice.append(req_id)
                else:
                    self.round_trips[req_id] = (reply.get("action"),
                                                time.monotonic() - self.sent[req_id])
                    if reply.get("action") == "peek_result":
                        self.peeks_answered.append(req_id)
                async with self.changed:
                    self.changed.notify_all()
        except websockets.ConnectionClosed:
            pass
        finally:
            async with self.changed:
                self.changed.notify_all()

    async def ask(self, message):
        self.sent[message["req_id"]] = time.monotonic()
        if message["action"] == "peek":
            self.peeks_asked.append(message["req_id"])
        await self.extension.send(message)

    async def answers(self, req_ids):
        """Waits until every one of req_ids has its reply."""
        def all_in():
            return self.reader.done() or all(r in self.round_trips for r in req_ids)

        async with self.changed:
            try:
                await asyncio.wait_for(self.changed.wait_for(all_in), PATIENCE)
            except asyncio.TimeoutError:
                pass
        missing = [r for r in req_ids if r not in self.round_trips]
        if missing:
            raise AssertionError(f"no reply within {PATIENCE} s to {missing} (connection "
                                 f"{'closed' if self.reader.done() else 'open'})")


def spread(seconds):
    """min / median / p95 / max of round-trip times, for the log."""
    ordered = sorted(seconds)
    p95 = ordered[min(len(ordered) - 1, int(0.95 * len(ordered)))]
    return (f"n={len(ordered)} min={ordered[0] * 1000:.1f} ms "
            f"median={statistics.median(ordered) * 1000:.1f} ms p95={p95 * 1000:.1f} ms "
            f"max={ordered[-1] * 1000:.1f} ms")


class Stress(unittest.IsolatedAsyncioTestCase):
    async def asyncSetUp(self):
        self.engine = EngineProcess("--launcher-wait-ms", "50")
        self.addCleanup(self.engine.stop)
        self.engine.set_vault(vault(0))
        self.host_rounds = 0
        self.host_failure = None
        self.host_credits = threading.Semaphore(HOST_ROUNDS_PER_ROUND)

    def host_traffic(self, stop):
        generation = 0
        try:
            while True:
                self.host_credits.acquire()
                if stop.is_set():
                    break
                generation += 1
                self.engine.set_vault(vault(generation))
                self.engine.command("pairing 60")
                self.engine.command(f"trigger site{generation % 20}.example.com")
                self.engine.command(f"review_done fp{generation}")
                self.host_rounds = generation
        except BaseException as failure:  # reported by the test, not lost with the thread
            self.host_failure = failure

    async def extension_traffic(self, connection, number):
        for round_ in range(ROUNDS):
            first, second = f"p{number}-{round_}a", f"p{number}-{round_}b"
            await connection.ask({"action": "peek", "domain": f"site{round_ % 20}.example.com",
                                  "req_id": first})
            await connection.extension.send({"action": "save",
                                             "domain": f"site{round_}.example.com",
                                             "username": f"new{number}",
                                             "password": f"typed-{round_}"})
            await connection.ask({"action": "collections_create", "name": f"c{number}-{round_}",
                                  "req_id": f"c{number}-{round_}"})
            await connection.ask({"action": "peek",
                                  "domain": f"site{(round_ + 7) % 20}.example.com",
                                  "req_id": second})
            await connection.answers([first, f"c{number}-{round_}", second])
            self.host_credits.release(HOST_ROUNDS_PER_ROUND)

    async def test_mixed_traffic_then_stop(self):
        connections = [Connection(await Extension.connect(self.engine)) for _ in range(3)]
        stop = threading.Event()
        host = threading.Thread(target=self.host_traffic, args=(stop,))
        host.start()
        try:
            await asyncio.gather(*(self.extension_traffic(connection, number)
                                   for number, connection in enumerate(connections)))
        finally:
            stop.set()
            self.host_credits.release()
            await asyncio.to_thread(host.join)
        self.assertIsNone(self.host_failure)

        round_trips = [trip for c in connections for trip in c.round_trips.values()]
        for action in sorted({action for action, _ in round_trips}):
            print(f"round trips of {action}: "
                  f"{spread([s for a, s in round_trips if a == action])}", file=sys.stderr)
        print(f"round trips of all replies: {spread([s for _, s in round_trips])}; "
              f"{self.host_rounds} rounds of host commands meanwhile", file=sys.stderr)
        for connection in connections:
            self.assertEqual(sorted(connection.round_trips), sorted(connection.sent))
            self.assertEqual(connection.peeks_answered, connection.peeks_asked)
            self.assertEqual(connection.answered_twice, [])
        self.assertLessEqual(max(seconds for _, seconds in round_trips), PATIENCE)

        # Stop while the extensions are still sending.
        started = [asyncio.Event() for _ in connections]
        senders = [asyncio.create_task(self.keep_sending(c.extension, event))
                   for c, event in zip(connections, started)]
        await asyncio.wait_for(asyncio.gather(*(event.wait() for event in started)), PATIENCE)
        self.assertEqual(await asyncio.to_thread(self.engine.stop), 0)
        await asyncio.wait_for(asyncio.gather(*senders), PATIENCE)
        await asyncio.wait_for(asyncio.gather(*(c.reader for c in connections)), PATIENCE)

    @staticmethod
    async def keep_sending(extension, started):
        sent = 0
        try:
            while True:
                await extension.send({"action": "peek", "domain": "site1.example.com",
                                      "req_id": "late"})
                sent += 1
                if sent == SENDS_BEFORE_STOP:
                    started.set()
                await asyncio.sleep(0.005)  # pacing: a steady stream, not a burst
        except websockets.ConnectionClosed:
            pass


if __name__ == "__main__":
    unittest.main()
