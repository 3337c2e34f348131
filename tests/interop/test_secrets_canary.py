"""Known secrets (passwords, the access token, the message key, the vault key) go through the
end-to-end flows of the extension channel: look-ups, fills, captured logins with their review,
pairing, rejected frames and the stop. Afterwards none of them may be found in the engine's log
(developer logging on), its standard error, its data directory (besides inside the encrypted
vault) or its temporary directory: not as text, UTF-16, hexadecimal or base64.
"""
import asyncio
import base64
import json
import os
import tempfile
import unittest

from extension_peer import (EXTENSION_ID, EXTENSION_ORIGIN, PATIENCE, EngineProcess, Extension,
                            open_socket)

PASSWORDS = ["Canary-Pw-Ann-7f3e91", "Canary-Pw-Bob-c04d2a", "Canary-Typed-55aa17"]
VAULT_KEY = b"\x42" * 32  # the engine host's device key


def forms(secret):
    """The shapes in which a secret could leak."""
    raw = secret if isinstance(secret, bytes) else secret.encode()
    found = {raw, raw.hex().encode(), raw.hex().upper().encode(),
             base64.b64encode(raw), base64.urlsafe_b64encode(raw).rstrip(b"=")}
    if not isinstance(secret, bytes):
        found |= {secret.encode("utf-16-le"), secret.encode("utf-16-be")}
    return found


def files_under(directory):
    for root, _, names in os.walk(directory):
        for name in names:
            yield os.path.join(root, name)


class SecretsCanary(unittest.IsolatedAsyncioTestCase):
    async def asyncSetUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)
        self.engine = EngineProcess("--launcher-wait-ms", "100",
                                    env={"TMPDIR": self.tmp.name, "TALVANE_DEV_LOGGING": "1"})
        self.engine.set_vault({
            "version": 1, "created": 1, "updated": 1, "collections": [],
            "settings": {"capture_confirm": True},
            "entries": [
                {"id": "a", "domain": "example.com", "username": "ann", "password": PASSWORDS[0],
                 "login_url": "https://example.com/login", "collections": []},
                {"id": "b", "domain": "shop.org", "username": "bob", "password": PASSWORDS[1],
                 "collections": []}]})

    async def run_flows(self):
        extension = await Extension.connect(self.engine)
        await extension.request({"action": "peek", "domain": "example.com", "req_id": "1"})
        await extension.request({"action": "entry_exists", "domain": "shop.org",
                                 "username": "bob", "req_id": "2"})
        await extension.request({"action": "authorize_fill", "domain": "example.com"})
        creds = json.loads(await extension.request({"action": "getcreds",
                                                    "domain": "example.com"}))
        self.assertEqual(creds["password"], PASSWORDS[0])
        self.engine.command("trigger shop.org")
        await extension.send({"action": "save", "domain": "example.com", "username": "carol",
                              "password": PASSWORDS[2], "login_url": "https://example.com/in"})
        review = json.loads(await extension.receive_text())
        while review.get("action") != "capture_review":
            review = json.loads(await extension.receive_text())
        await extension.send({"action": "save_confirmed", "domain": "example.com",
                              "username": "carol", "password": PASSWORDS[2],
                              "login_url": "https://example.com/in"})
        # Rejected frames carrying a password: wrong signature, then bad JSON.
        await extension.send({"action": "save", "password": PASSWORDS[1]}, counter=99,
                             ts=self.engine.now + 999)
        await extension.ws.send('{"password": "%s"' % PASSWORDS[0])
        await extension.close()

        self.engine.command("pairing 60")
        async with open_socket(self.engine.url(), origin=EXTENSION_ORIGIN) as ws:
            await ws.send(json.dumps({"action": "pair_claim", "ext_id": EXTENSION_ID}))
            question = await asyncio.to_thread(self.engine.pairing_question)
            self.engine.command(f"consent {question['request_id']} allow")
            grant = json.loads(await asyncio.wait_for(ws.recv(), PATIENCE))
            while grant.get("action") != "pair_claim":  # a pending "login" may come first
                grant = json.loads(await asyncio.wait_for(ws.recv(), PATIENCE))
            self.assertTrue(grant["ok"])
        self.engine.command("blob")
        self.engine.wait_for(lambda: any(e["evt"] == "vault_changed" for e in self.engine.events))

    async def test_no_secret_outside_the_vault_and_the_store(self):
        await self.run_flows()
        record = self.engine.secrets()
        secrets = PASSWORDS + [record["ws_token"], bytes.fromhex(record["msg_hmac_key"]),
                               VAULT_KEY]
        self.assertEqual(self.engine.end(), 0)
        places = {"engine log and standard error": "\n".join(self.engine.log).encode()}
        for directory in (self.engine.dir.name, self.tmp.name):
            for path in files_under(directory):
                with open(path, "rb") as f:
                    places[path] = f.read()
        self.assertTrue(any(name.endswith("vault.enc") for name in places))
        self.assertTrue(any("verify" in line for line in self.engine.log))  # logging was on
        for secret in secrets:
            for form in forms(secret):
                for place, content in places.items():
                    self.assertNotIn(form, content, f"{secret!r} found in {place}")


if __name__ == "__main__":
    unittest.main()
