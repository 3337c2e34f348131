"""The message catalogue, as the extension sees it: the real engine (tests/tools/engine_host)
with a seeded vault, driven by python3-websockets with signed messages. Replies are compared
byte for byte where the extension depends on their exact text.
"""
import asyncio
import hashlib
import json
import os
import sys
import unittest

from extension_peer import EngineProcess, Extension


def record_id(domain, username):
    text = domain.strip().lower() + "\n" + username.strip().lower()
    return hashlib.sha256(text.encode()).hexdigest()[:12]


def entry(domain, username, password, **fields):
    return dict({"id": username or "none", "domain": domain, "username": username,
                 "password": password, "display_name": "", "login_url": "", "notes": "",
                 "created": 1, "updated": 1, "collections": []}, **fields)


VAULT = {
    "version": 1, "created": 1, "updated": 1,
    "entries": [
        entry("accounts.example.com", "Ann", "pw-a", display_name="Example Ann"),
        entry("example.com", "", ""),  # a site kept only for its collection: no credentials
        entry("other.org", "carl", "pw-c"),
        entry("www.example.com", "bob", "pw-b"),
        entry("10.0.0.7", "router", "pw-r"),
    ],
    "collections": [{"id": "c_work", "name": "Work", "created": 1},
                    {"id": "c_empty", "name": "", "created": 1}],
    "last_collection_id": "c_work",
}


class ProtocolTest(unittest.IsolatedAsyncioTestCase):
    async def asyncSetUp(self):
        self.engine = EngineProcess(env={"TALVANE_FIRST_RUN_PAIRING_SEC": "off"})
        vault = json.loads(json.dumps(VAULT))
        vault["entries"][2]["collections"] = ["c_work"]
        self.engine.set_vault(vault)
        self.extension = await Extension.connect(self.engine)
        self.engine.wait_for(lambda: self.engine.events_of("ws"))  # admitted
        self.seen = {}

    async def asyncTearDown(self):
        await self.extension.close()
        self.assertEqual(self.engine.stop(), 0)

    async def ask(self, message):
        return json.loads(await self.extension.request(message))

    def last_event(self, evt):
        """The newest event of that kind, waiting for one newer than the last one returned
        (events arrive on their own pipe, possibly after the reply)."""
        seen = self.seen.get(evt, 0)
        self.engine.wait_for(lambda: len(self.engine.events_of(evt)) > seen)
        events = self.engine.events_of(evt)
        self.seen[evt] = len(events)
        return events[-1]


class Peek(ProtocolTest):
    async def test_accounts_of_a_site_in_vault_order_without_secrets(self):
        text = await self.extension.request({"action": "peek", "domain": "https://login.example.com/x?y=1",
                                             "req_id": 17})
        self.assertEqual(text, json.dumps({
            "action": "peek_result", "req_id": "17", "items": [
                {"username": "Ann", "display": "Example Ann",
                 "record_id": record_id("example.com", "ann")},
                {"username": "bob", "display": "example.com",
                 "record_id": record_id("example.com", "bob")}]}))
        self.assertEqual(self.last_event("peek"),
                         {"evt": "peek", "status": "ok", "domain": "example.com", "count": 2})

    async def test_ip_address_site_and_unusable_domain(self):
        reply = await self.ask({"action": "peek", "domain": "http://10.0.0.7:8080/", "req_id": "r"})
        self.assertEqual([item["username"] for item in reply["items"]], ["router"])
        self.assertEqual(self.last_event("peek")["domain"], "10.0.0.7")
        reply = await self.ask({"action": "peek", "domain": "", "req_id": None})
        self.assertEqual(reply, {"action": "peek_result", "req_id": "", "items": []})
        self.assertEqual(self.last_event("peek"),
                         {"evt": "peek", "status": "drop-bad-domain", "domain": "", "count": 0})

    async def test_changes_to_the_vault_are_seen_at_once(self):
        await self.ask({"action": "collections_assign", "domain": "new-site.net",
                        "collection_id": "c_work", "req_id": "a"})
        reply = await self.ask({"action": "entry_exists", "domain": "new-site.net"})
        self.assertTrue(reply["exists"])


class EntryExists(ProtocolTest):
    async def test_answers(self):
        cases = [
            ("number req_id comes back as a number", {"domain": "example.com", "username": "bob",
                                                      "req_id": 17},
             {"req_id": 17, "domain": "example.com", "username": "bob", "exists": True}),
            ("no req_id comes back as null", {"domain": "other.org", "username": "carl"},
             {"req_id": None, "domain": "other.org", "username": "carl", "exists": True}),
            ("login page URL, username in capitals", {"domain": "https://www.example.com/login",
                                                      "username": " ANN ", "req_id": "x"},
             {"req_id": "x", "domain": "example.com", "username": " ANN ", "exists": True}),
            ("no username: any entry, even without credentials",
             {"domain": "example.com", "req_id": [1]},
             {"req_id": [1], "domain": "example.com", "username": "", "exists": True}),
            ("unknown user", {"domain": "example.com", "username": "zed", "req_id": "z"},
             {"req_id": "z", "domain": "example.com", "username": "zed", "exists": False}),
            ("unusable domain", {"domain": "", "username": "bob", "req_id": "u"},
             {"req_id": "u", "domain": "", "username": "bob", "exists": False}),
        ]
        for name, fields, expected in cases:
            with self.subTest(name):
                reply = await self.ask(dict(fields, action="entry_exists"))
                self.assertEqual(reply, dict({"action": "entry_exists_result"}, **expected))
                self.assertEqual(list(reply), ["action", "req_id", "domain", "username", "exists"])
        self.assertEqual(self.engine.events_of("entry_exists"), [])


class Collections(ProtocolTest):
    async def test_list(self):
        text = await self.extension.request({"action": "collections_list", "req_id": 5})
        self.assertEqual(text, json.dumps({
            "action": "collections_list_result", "req_id": "5",
            "items": [{"id": "c_work", "name": "Work", "count": 1},
                      {"id": "c_empty", "name": "(unnamed)", "count": 0}],
            "last_cid": "c_work"}))
        self.assertEqual(self.last_event("collections"),
                         {"evt": "collections", "status": "listed", "count": 2})

    async def test_create_trims_and_is_idempotent(self):
        first = await self.ask({"action": "collections_create", "name": "  Tëam  ", "req_id": 1})
        self.assertEqual(list(first), ["action", "op", "ok", "collection", "req_id"])
        self.assertEqual((first["op"], first["ok"], first["req_id"], first["collection"]["name"]),
                         ("create", True, "1", "Tëam"))
        created_id = first["collection"]["id"]
        # The collection and the mark of the last one used reach the file in one write: no
        # backup of an image that holds only the first of them.
        saved = self.engine.vault_file()
        self.assertEqual((saved["collections"][-1]["name"], saved["last_collection_id"]),
                         ("Tëam", created_id))
        self.assertFalse(os.path.exists(os.path.join(self.engine.dir.name, "vault.enc.bak")))
        self.assertEqual(self.last_event("collections"),
                         {"evt": "collections", "status": "created", "name": "Tëam",
                          "id": created_id})
        again = await self.ask({"action": "collections_create", "name": "Tëam", "req_id": 2})
        self.assertEqual((again["ok"], again["collection"]["id"]), (True, created_id))
        vault = self.engine.vault()
        self.assertEqual([c["name"] for c in vault["collections"]], ["Work", "", "Tëam"])
        self.assertEqual(vault["last_collection_id"], created_id)

    async def test_create_with_a_blank_name_fails_without_change(self):
        reply = await self.ask({"action": "collections_create", "name": "   ", "req_id": "b"})
        self.assertEqual(reply, {"action": "collections_ack", "op": "create", "ok": False,
                                 "collection": {}, "req_id": "b"})
        self.assertEqual(self.last_event("collections"),
                         {"evt": "collections", "status": "create-failed", "name": "", "id": ""})
        self.assertEqual(len(self.engine.vault()["collections"]), 2)

    async def test_assign_creates_an_entry_for_a_new_site_and_keeps_the_login_url_as_given(self):
        url = "https://shop.example.net/login?next=/cart"
        reply = await self.ask({"action": "collections_assign", "domain": url,
                                "collection_id": "c_work", "login_url": url, "req_id": 9})
        self.assertEqual(list(reply), ["action", "op", "ok", "domain", "collection_id",
                                       "collection", "req_id"])
        self.assertEqual((reply["ok"], reply["domain"], reply["collection"]["name"],
                          reply["req_id"]), (True, "example.net", "Work", "9"))
        created = [e for e in self.engine.vault()["entries"] if e["domain"] == "example.net"]
        self.assertEqual(len(created), 1)
        self.assertEqual((created[0]["collections"], created[0]["login_url"],
                          created[0]["password"]), (["c_work"], url, ""))
        self.assertEqual(self.last_event("collections"),
                         {"evt": "collections", "status": "assigned", "domain": "example.net",
                          "id": "c_work"})

    async def test_assign_to_an_unknown_collection_still_writes_membership(self):
        reply = await self.ask({"action": "collections_assign", "domain": "other.org",
                                "collection_id": "c_gone", "req_id": "g"})
        self.assertEqual((reply["ok"], reply["collection"]), (False, {}))
        vault = self.engine.vault()
        self.assertEqual(vault["last_collection_id"], "c_gone")
        self.assertIn("c_gone", vault["entries"][2]["collections"])
        self.assertEqual(self.last_event("collections")["status"], "assign-failed")

    async def test_assign_refusals(self):
        reply = await self.ask({"action": "collections_assign", "domain": "",
                                "collection_id": "c_work", "req_id": "d"})
        self.assertEqual(reply, {"action": "collections_ack", "op": "assign", "ok": False,
                                 "domain": "", "collection_id": "c_work", "collection": {},
                                 "req_id": "d"})
        self.assertEqual(self.last_event("collections"),
                         {"evt": "collections", "status": "assign-drop-bad-domain", "domain": "",
                          "id": "c_work"})
        before = self.engine.vault()
        reply = await self.ask({"action": "collections_assign", "domain": "other.org",
                                "collection_id": "", "req_id": "e"})
        self.assertFalse(reply["ok"])
        self.assertEqual(self.engine.vault(), before)


class Catalogue(ProtocolTest):
    async def test_ping_and_unknown_actions_get_no_reply_and_keep_the_connection(self):
        events_before = len(self.engine.events)
        for message in [{"action": "ping"}, {"action": "Peek", "domain": "example.com"},
                        {"action": "no_such_action"}, {"no": "action"}, {"action": 7}]:
            await self.extension.send(message)
        reply = await self.ask({"action": "peek", "domain": "other.org", "req_id": "after"})
        self.assertEqual(reply["req_id"], "after")  # the first reply is the peek's
        self.last_event("peek")
        # The connection's first signed message announces it ("ws"); no action raises more.
        self.assertEqual([e["evt"] for e in self.engine.events[events_before:] if e["evt"] != "ws"],
                         ["peek"])

    async def test_non_ascii_is_escaped_in_replies(self):
        text = await self.extension.request({"action": "entry_exists", "domain": "example.com",
                                             "username": "Zoë", "req_id": "é"})
        self.assertEqual(text, '{"action": "entry_exists_result", "req_id": "\\u00e9", '
                               '"domain": "example.com", "username": "Zo\\u00eb", '
                               '"exists": false}')


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
