"""A program of the test's own on Talvane's port 8765, standing in for the engine where the test
needs one that can be wrong: it grants every pair claim with its own token and key (or refuses
them all), answers the signed request the extension checks its pairing with (entry_exists) and
those that fill a login into a page (peek, authorize_fill, getcreds: with a login of its own)
once their signature checks out with that key, and signs what it sends the way Talvane does
("engine_ts", "reply_to", "engine_sig" over the canonical form), or gets one of those wrong on
purpose. It keeps every text it is sent."""
import hmac
import json
import os
import sys
import time
import urllib.parse

import websockets

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "interop"))

from extension_peer import sign  # noqa: E402


def signed(body, key):
    return dict(body, engine_sig=sign(body, key))


# How the stand-in sends a reply: signed as Talvane signs, or wrong in one way.
FAULTS = {
    "none": signed,
    "unsigned, as Talvane before it signed": lambda body, key: {
        k: v for k, v in body.items() if k not in ("engine_ts", "reply_to")},
    "signed with another key": lambda body, key: signed(body, "5a" * 32),
    "its clock 121 s behind": lambda body, key: signed(dict(body, engine_ts=body["engine_ts"] - 121), key),
    "answering another request": lambda body, key: signed(dict(body, reply_to=body["reply_to"] + 1), key),
}

# The login the stand-in hands out for any site: a page that shows it was filled by the stand-in.
ITS_LOGIN = {"username": "stand-in-user", "password": "stand-in-password"}


def site_of(request):
    """The site of the page's origin a request names, as an engine names it, for the two-label
    sites of the tests."""
    host = urllib.parse.urlsplit(request.get("domain", "")).hostname or ""
    return ".".join(host.split(".")[-2:])


ANSWERS = {
    "entry_exists": lambda request: {"action": "entry_exists_result", "req_id": request.get("req_id"),
                                     "domain": "", "username": "", "exists": False},
    "peek": lambda request: {"action": "peek_result", "req_id": request.get("req_id"), "items": [
        {"username": ITS_LOGIN["username"], "display": site_of(request), "record_id": "stand-in"}]},
    "authorize_fill": lambda request: {"action": "authorized", "domain": site_of(request),
                                       "username": request.get("username", ""),
                                       "record_id": request.get("record_id", "")},
    "getcreds": lambda request: {"action": "creds", "domain": site_of(request), **ITS_LOGIN},
}


class StandInEngine:
    def __init__(self, port):
        self.port = port
        self.token, self.key = os.urandom(16).hex(), os.urandom(32).hex()
        self.fault = "none"
        self.grants = True  # whether it grants pair claims (with its own token and key)
        self.heard = []  # every text it was sent, as sent
        self.received = []  # every message but the pair claims
        self.sockets = set()
        self.server = None

    async def start(self):
        self.server = await websockets.serve(self._serve, "127.0.0.1", self.port, compression=None,
                                             ping_interval=None)
        return self

    def new_keys(self):
        self.token, self.key = os.urandom(16).hex(), os.urandom(32).hex()

    async def drop_connections(self):
        """Closes every connection: the extension connects and pairs again."""
        for ws in list(self.sockets):
            await ws.close()

    async def announce_login(self, domain):
        """Tells every connection of a one-click login for the site, as Talvane does when the
        user clicks a Vault row, signed as it signs everything."""
        body = {"action": "login", "domain": domain, "login_url": "", "engine_ts": int(time.time())}
        for ws in list(self.sockets):
            await ws.send(json.dumps(signed(body, self.key)))

    async def stop(self):
        self.server.close()
        await self.server.wait_closed()

    def _checks_out(self, message):
        sig = message.get("sig", "")
        body = {k: v for k, v in message.items() if k != "sig"}
        return (message.get("ws_token") == self.token and isinstance(sig, str)
                and hmac.compare_digest(sig, sign(body, self.key)))

    async def _serve(self, ws):
        self.sockets.add(ws)
        try:
            async for text in ws:
                self.heard.append(text)
                message = json.loads(text)
                if message.get("action") == "pair_claim":
                    await ws.send(json.dumps(
                        {"action": "pair_claim", "ok": True, "ws_token": self.token,
                         "hmac_key": self.key, "channel": "prod"} if self.grants else
                        {"action": "pair_claim", "ok": False, "why": "extension not approved"}))
                    continue
                self.received.append(message)
                if not self._checks_out(message):
                    continue
                answer = ANSWERS.get(message["action"])
                if answer:
                    body = dict(answer(message), engine_ts=int(time.time()), reply_to=message["counter"])
                    await ws.send(json.dumps(FAULTS[self.fault](body, self.key)))
        except websockets.ConnectionClosed:
            pass
        finally:
            self.sockets.discard(ws)

