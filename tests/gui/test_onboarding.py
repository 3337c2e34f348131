"""talvane on a device without a secrets record: before the main window it offers to create an
account, which hands out a twelve-word recovery phrase, or to restore a vault file with the
phrase it was made under. Keys and vault files are checked here with BIP39, HKDF and AES-GCM
computed independently in Python."""
import json
import os
import re
import subprocess
import tempfile
import time
import unittest

from mnemonic import Mnemonic

from desktop_app import DesktopApp, by, enabled, find, find_all, gone, shown, wait_for
from vault_crypto import decrypt_vault, vault_key

VAULT_FILE_CLI = os.environ["VAULT_FILE_CLI"]
SECRETS_RECORD = ["service", "Talvane", "account", "secrets:v1"]
PHRASE_WORDS = 12
WORD_PLACE = re.compile(r"Word (\d+) of 12")
NOT_UNLOCKED = "Backup password does not unlock this file."
ENGLISH = Mnemonic("english")


def stored_record():
    """The secrets record in the Secret Service, or None while there is none."""
    lookup = subprocess.run(["secret-tool", "lookup", *SECRETS_RECORD], capture_output=True,
                            text=True)
    return json.loads(lookup.stdout) if lookup.returncode == 0 and lookup.stdout else None


def save_vault(folder, key, document):
    """vault.enc in `folder` as the program itself writes it (an existing one becomes .bak)."""
    subprocess.run([VAULT_FILE_CLI, "save", folder, key.hex()], input=json.dumps(document),
                   text=True, check=True, stdout=subprocess.DEVNULL)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def files_under(folder):
    """Every file below `folder` with its bytes, by path relative to it."""
    return {os.path.relpath(os.path.join(root, name), folder): read(os.path.join(root, name))
            for root, _, names in os.walk(folder) for name in names}










def local_stamp():
    """The time as the program stamps the files it sets aside."""
    return time.strftime("%Y%m%d-%H%M%S")


def logins(*people):
    return [{"id": f"{name}0123456789"[:12], "domain": "example.com", "username": name,
             "password": f"p\u00e4ss {name} \U0001F511", "collections": []} for name in people]


class Onboarding(unittest.TestCase):
    """Each test has a home of its own (data and configuration folders) and starts with no
    secrets record in the session's Secret Service."""

    def setUp(self):
        self.app = None
        self.addCleanup(self.forget_secrets)
        self.new_home()

    def new_home(self):
        """Fresh data and configuration folders, and no secrets record."""
        self.forget_secrets()
        homes = [tempfile.TemporaryDirectory() for _ in range(2)]
        for home in homes:
            self.addCleanup(home.cleanup)
        self.data_home, self.config_home = (home.name for home in homes)
        self.data = os.path.join(self.data_home, "Talvane")
        self.vault = os.path.join(self.data, "vault.enc")

    def forget_secrets(self):
        # clear ends with status 1 when there was nothing to remove: what counts is what is left.
        subprocess.run(["secret-tool", "clear", *SECRETS_RECORD], capture_output=True)
        self.assertIsNone(stored_record())

    def start(self):
        """A new run of the program, after the previous one of this test has ended."""
        if self.app is not None:
            self.app.stop()
        self.app = DesktopApp(env={"XDG_DATA_HOME": self.data_home,
                                   "XDG_CONFIG_HOME": self.config_home})
        self.addCleanup(self.app.stop)
        return self.onboarding()

    def onboarding(self):
        """The onboarding dialog, up while the main window is not."""
        dialog = self.app.node(shown("dialog", "Create your Talvane account"))
        self.assertFalse(self.main_window_showing())
        return dialog

    def main_window_showing(self):
        return find(self.app.app, shown("frame", "Talvane")) is not None

    def main_window(self):
        frame = self.app.node(shown("frame", "Talvane"))
        for tab in ("Vault", "Collections", "Settings"):
            self.assertIsNotNone(find(frame, by("page tab", tab)), tab)
        return frame

    def message(self, title):
        """The text of the message box `title` that is up, and the box."""
        box = self.app.node(shown("alert", title))
        self.assertFalse(self.main_window_showing())
        return "\n".join(label.name for label in find_all(box, by("label"))), box

    def close(self, box):
        self.app.press(find(box, by("push button", "OK")))
        wait_for(lambda: gone(box))

    # Creating an account

    def handout(self, onboarding):
        self.app.press(find(onboarding, by("push button", "Create account")))
        return self.app.node(shown("dialog", "Your Backup/Add device password"))

    def words_on(self, handout):
        """The words of the handout in phrase order, by the place each label announces, and the
        labels."""
        labels = wait_for(lambda: find_all(handout, lambda node: node.getRoleName() == "label"
                                           and WORD_PLACE.fullmatch(node.description or "")))
        places = [int(WORD_PLACE.fullmatch(label.description).group(1)) for label in labels]
        self.assertEqual(sorted(places), list(range(1, PHRASE_WORDS + 1)))
        return [label.name for _, label in sorted(zip(places, labels))], labels

    def accept_handout(self, handout):
        acknowledged = find(handout, by("check box", "I wrote this down (or printed it)"))
        proceed = find(handout, by("push button", "Continue"))
        self.assertFalse(enabled(proceed))
        self.app.act(acknowledged, "Toggle")
        wait_for(lambda: enabled(proceed))
        self.app.press(proceed)

    def set_aside(self, tag, before, after):
        """The names the program gave to the files it moved or copied aside beside vault.enc as
        `tag`, each checked to carry a local time between `before` and `after`."""
        names = sorted(name for name in os.listdir(self.data)
                       if name.startswith(f"vault.enc.{tag}-"))
        for name in names:
            stamp = re.fullmatch(rf"vault\.enc\.{tag}-(\d{{8}}-\d{{6}})(\.bak)?", name)
            self.assertIsNotNone(stamp, name)
            self.assertTrue(before <= stamp.group(1) <= after, (before, name, after))
        return names

    def assert_vault_of(self, key, entries):
        """The stored key is `key`, and vault.enc opens with it to `entries`."""
        self.assertEqual(bytes.fromhex(wait_for(stored_record)["vault_key"]), key)
        self.assertEqual(json.loads(decrypt_vault(read(self.vault), key))["entries"], entries)

    def test_create_account_stores_the_key_of_the_words_shown(self):
        handout = self.handout(self.start())
        words, labels = self.words_on(handout)
        phrase = " ".join(words)
        self.assertTrue(ENGLISH.check(phrase), phrase)

        # Hidden, no word can be read off the screen; shown again, the same words in place.
        names = [label.name for label in labels]
        hide = find(handout, by("push button", "Hide"))
        self.app.press(hide)
        wait_for(lambda: hide.name == "Show" and
                 all(label.name and set(label.name) == {"•"} for label in labels))
        self.app.press(hide)
        wait_for(lambda: hide.name == "Hide" and [label.name for label in labels] == names)

        self.assertIsNone(stored_record())
        self.accept_handout(handout)
        self.main_window()
        self.assert_vault_of(vault_key(phrase), [])

    def test_cancelled_handout_stores_nothing_and_the_next_start_has_new_words(self):
        phrases = []
        for _ in range(2):
            handout = self.handout(self.start())
            phrases.append(self.words_on(handout)[0])
            self.app.press(find(handout, by("push button", "Cancel")))
            self.assertEqual(self.app.wait(), 0)
            self.assertIsNone(stored_record())
            self.assertEqual(files_under(self.data_home), {})
        self.assertNotEqual(phrases[0], phrases[1])

    def test_a_vault_the_new_key_cannot_open_is_set_aside_unchanged(self):
        earlier_key = os.urandom(32)
        save_vault(self.data, earlier_key, {"entries": logins("ann")})
        save_vault(self.data, earlier_key, {"entries": logins("ann", "bob")})
        earlier = files_under(self.data)
        self.assertEqual(sorted(earlier), ["vault.enc", "vault.enc.bak"])

        before = local_stamp()
        handout = self.handout(self.start())
        phrase = " ".join(self.words_on(handout)[0])
        self.accept_handout(handout)
        text, box = self.message("Talvane")
        after = local_stamp()

        set_aside = self.set_aside("unopened", before, after)
        self.assertEqual(len(set_aside), 2, set_aside)
        aside, aside_bak = set_aside
        self.assertEqual(aside_bak, aside + ".bak")
        self.assertIn(os.path.join(self.data, aside), text)
        self.assertEqual(read(os.path.join(self.data, aside)), earlier["vault.enc"])
        self.assertEqual(read(os.path.join(self.data, aside_bak)), earlier["vault.enc.bak"])

        self.close(box)
        self.main_window()
        self.assert_vault_of(vault_key(phrase), [])

    # Restoring a vault file

    def restore(self, onboarding, path, typed):
        """Import → Yes → choose `path` in the file dialog → type the phrase → OK."""
        self.app.press(find(onboarding, by("push button", "Import existing vault.enc")))
        question = self.app.node(shown("alert", "Import vault.enc"))
        self.app.press(find(question, by("push button", "Yes")))

        chooser = self.app.node(shown("dialog", "Select your vault.enc"))
        find(chooser, by("text", "File name:")).queryEditableText().setTextContents(path)
        open_button = find(chooser, by("push button", "Open"))
        wait_for(lambda: enabled(open_button))
        self.app.press(open_button)

        asked = self.app.node(shown("dialog", "Enter Backup/Add device password"))
        field = find(asked, by("text", "Backup/Add device password"))
        field.queryEditableText().setTextContents(typed)
        wait_for(lambda: field.queryText().getText(0, -1) == typed)
        self.app.press(find(asked, by("push button", "OK")))

    @staticmethod
    def as_typed(phrase):
        """The phrase as someone copies it from paper: line breaks and doubled blanks."""
        words = phrase.split()
        return "  ".join(words[:4]) + "\n" + "\n".join(words[4:8]) + " \n\n  " + \
            "  ".join(words[8:]) + "\n"

    def backup(self, folder, entries):
        """A vault file in `folder` under the key of a new phrase, and that phrase."""
        phrase = ENGLISH.generate(128)
        save_vault(folder, vault_key(phrase), {"entries": entries})
        return os.path.join(folder, "vault.enc"), phrase

    def test_restore_installs_the_vault_of_the_phrase(self):
        elsewhere = tempfile.TemporaryDirectory()
        self.addCleanup(elsewhere.cleanup)
        entries = logins("ann", "bob")
        backup, phrase = self.backup(elsewhere.name, entries)
        save_vault(self.data, os.urandom(32), {"entries": logins("zoe")})
        previous = read(self.vault)

        before = local_stamp()
        self.restore(self.start(), backup, self.as_typed(phrase))
        self.main_window()
        after = local_stamp()
        self.assert_vault_of(vault_key(phrase), entries)

        replaced = self.set_aside("replaced", before, after)
        self.assertEqual(len(replaced), 1, replaced)
        self.assertEqual(read(os.path.join(self.data, replaced[0])), previous)

    def test_a_file_or_phrase_that_does_not_unlock_changes_nothing(self):
        elsewhere = tempfile.TemporaryDirectory()
        self.addCleanup(elsewhere.cleanup)
        backup, phrase = self.backup(elsewhere.name, logins("ann"))

        def beside(name, content):
            path = os.path.join(elsewhere.name, name)
            with open(path, "wb") as f:
                f.write(content)
            return path

        refusals = [
            ("a valid phrase of another vault", backup, ENGLISH.generate(128)),
            ("random bytes", beside("random.enc", os.urandom(4096)), phrase),
            ("a vault document unencrypted",
             beside("plain.enc", json.dumps({"entries": logins("ann")}).encode()), phrase),
            ("a vault file cut short", beside("short.enc", read(backup)[:60]), phrase),
        ]
        for case, path, typed in refusals:
            with self.subTest(case):
                # A vault already on the device: a refusal must leave it where and as it is.
                self.new_home()
                save_vault(self.data, os.urandom(32), {"entries": logins("zoe")})
                before = files_under(self.data_home)

                self.restore(self.start(), path, typed)
                text, box = self.message("Talvane")
                self.assertIn(NOT_UNLOCKED, text)
                self.close(box)
                onboarding = self.onboarding()
                self.assertIsNone(stored_record())
                self.assertEqual(files_under(self.data_home), before)

                self.app.press(find(onboarding, by("push button", "Cancel")))
                self.assertEqual(self.app.wait(), 0)
                self.assertIsNone(stored_record())
                self.assertEqual(files_under(self.data_home), before)


if __name__ == "__main__":
    unittest.main()
