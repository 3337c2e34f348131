"""The Collections tab of talvane on a set-up device: a collection made with New and a site filed
under it with the add-to-collection dialog show in the tab's tree, reach the paired extension's
signed "collections_list", and are saved to the vault file on disk, which is decrypted here with
Python's cryptography."""
import asyncio
import json
import os
import unittest

from desktop_app import DesktopApp, DesktopTestCase, by, find, find_all, gone, shown, wait_for
from seeded_device import pair, port_open, seed_device
from vault_crypto import decrypt_vault

LOGINS = [
    {"domain": "example.com", "username": "ann", "password": "first-secret"},
    {"domain": "example.com", "username": "bob", "password": "second-secret"},
    {"domain": "other.org", "username": "carl", "password": "third-secret"},
]


def field(name):
    return lambda node: node.getRoleName() == "text" and node.name == name


class TabOnASetUpDevice(DesktopTestCase):
    """The program started over a vault of ENTRIES and COLLECTIONS."""
    ENTRIES = LOGINS
    COLLECTIONS = ()

    def setUp(self):
        self.vault = os.path.join(os.environ["XDG_DATA_HOME"], "Talvane", "vault.enc")
        self.key = seed_device(os.path.dirname(self.vault), self.ENTRIES, self.COLLECTIONS)
        self.app = DesktopApp()
        self.addCleanup(self.app.stop)
        self.app.node(shown("frame", "Talvane"))

    def saved_vault(self):
        with open(self.vault, "rb") as f:
            return json.loads(decrypt_vault(f.read(), self.key))

    def rows(self):
        return sorted(cell.name for cell in find_all(self.tree, by("table cell")))

    def button(self, name):
        return self.app.node(shown("push button", name))

    @staticmethod
    def type_into(line_edit, text):
        line_edit.queryEditableText().setTextContents(text)
        wait_for(lambda: line_edit.queryText().getText(0, -1) == text)

    def finish(self, dialog, button):
        self.app.press(find(dialog, by("push button", button)))
        wait_for(lambda: gone(dialog))

    # What the user does in the tab

    def open_tab(self):
        self.app.press(self.app.node(by("page tab", "Collections")))
        self.tree = self.app.node(shown("tree", "Collections"))

    def new_collection(self, name):
        self.app.press(self.button("New"))
        dialog = self.app.node(shown("dialog", "New collection"))
        self.type_into(find(dialog, field("Name")), name)
        self.finish(dialog, "OK")

    def add_site(self, website, collection):
        self.app.press(self.button("Add site to collection"))
        dialog = self.app.node(shown("dialog", "Add website to a collection"))
        # The dialog offers the collections there are, the only one chosen already.
        choice = find(dialog, by("combo box"))
        self.assertEqual((choice.name, [item.name for item in find_all(choice, by("list item"))]),
                         (collection, [collection]))
        self.type_into(find(dialog, field("Website")), website)
        self.finish(dialog, "OK")


class CollectionsTab(TabOnASetUpDevice):
    async def test_a_new_collection_and_a_filed_site_reach_the_extension_and_the_vault(self):
        await asyncio.to_thread(wait_for, port_open)
        extension = await pair()
        self.addAsyncCleanup(extension.close)

        await asyncio.to_thread(self.open_tab)
        self.assertEqual(self.rows(), [])
        await asyncio.to_thread(self.new_collection, "Work")
        await asyncio.to_thread(self.eventually_equal, self.rows, ["Work, 0 sites"],
                                "the new collection in the tree")
        await asyncio.to_thread(self.add_site, "example.com", "Work")
        await asyncio.to_thread(self.eventually_equal, self.rows,
                                ["Work, 1 site", "example.com in Work"],
                                "the filed site under its collection in the tree")

        # The file on disk: one collection named Work, and both example.com logins in it.
        vault = self.saved_vault()
        self.assertEqual([c["name"] for c in vault["collections"]], ["Work"])
        work_id = vault["collections"][0]["id"]
        self.assertTrue(work_id)
        self.assertEqual(
            sorted((e["domain"], e["username"], e.get("collections", []))
                   for e in vault["entries"]),
            [("example.com", "ann", [work_id]), ("example.com", "bob", [work_id]),
             ("other.org", "carl", [])])
        # Filing a site changes no credentials.
        self.assertEqual(sorted((e["domain"], e["username"], e["password"])
                                for e in vault["entries"]),
                         sorted((e["domain"], e["username"], e["password"]) for e in LOGINS))

        # The extension's signed list names the same collection, with its two member logins.
        reply = json.loads(await extension.request({"action": "collections_list",
                                                    "req_id": "c1"}))
        self.assertEqual(list(reply), ["action", "req_id", "items", "last_cid"])
        self.assertEqual((reply["action"], reply["req_id"], reply["items"]),
                         ("collections_list_result", "c1",
                          [{"id": work_id, "name": "Work", "count": 2}]))


class CollectionsSavedBeforeTheStart(TabOnASetUpDevice):
    ENTRIES = [dict(LOGINS[0], collections=["c1"]), LOGINS[1], dict(LOGINS[2], collections=["c1"])]
    COLLECTIONS = ({"id": "c1", "name": "Work"}, {"id": "c2", "name": "Empty"})

    def test_are_in_the_tab_when_the_window_shows(self):
        self.open_tab()
        self.eventually_equal(self.rows, ["Empty, 0 sites", "Work, 2 sites"])


if __name__ == "__main__":
    unittest.main()
