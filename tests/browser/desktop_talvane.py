"""The real talvane program for the browser tests that need the product itself (its fixed port
8765, the secrets record in the Secret Service, first-run pairing, restarts): run inside
tests/gui/with_desktop_session.sh, like the desktop-session tests, on a device set up here."""
import asyncio
import json
import os
import socket
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "gui"))

from desktop_app import DesktopApp, by, find  # noqa: E402
from extension_harness import ENGINE_PORT  # noqa: E402


def data_folder():
    """Where talvane keeps the vault file (vault.enc) in the session."""
    return os.path.join(os.environ["XDG_DATA_HOME"], "Talvane")


def seed_device(entries, allowlist=()):
    """A set-up device: a secrets record in the session's Secret Service and a vault file."""
    key = os.urandom(32).hex()
    record = {"vault_key": key, "ws_token": os.urandom(16).hex(), "email": "",
              "msg_hmac_key": os.urandom(32).hex(), "pair_allowlist": list(allowlist)}
    subprocess.run(["secret-tool", "store", "--label=Talvane", "service", "Talvane",
                    "account", "secrets:v1"], input=json.dumps(record), text=True, check=True)
    os.makedirs(data_folder(), exist_ok=True)
    subprocess.run([os.environ["VAULT_FILE_CLI"], "save", data_folder(), key],
                   input=json.dumps({"entries": entries}), text=True, check=True,
                   stdout=subprocess.DEVNULL)
    return record


def saved_vault(record):
    """The vault file on disk as the vault's own reading decrypts it with the record's key."""
    return json.loads(subprocess.run([os.environ["VAULT_FILE_CLI"], "load", data_folder(),
                                      record["vault_key"]], capture_output=True, text=True,
                                     check=True).stdout)


def stored_secrets():
    """The secrets record as the Secret Service holds it now."""
    return json.loads(subprocess.run(["secret-tool", "lookup", "service", "Talvane", "account",
                                      "secrets:v1"], capture_output=True, text=True,
                                     check=True).stdout)


def port_open():
    with socket.socket() as probe:
        return probe.connect_ex(("127.0.0.1", ENGINE_PORT)) == 0


def extension_status(app):
    """The header's extension status as the accessibility tree reads it."""
    label = find(app.app, by("label", "Extension status"))
    return label.description if label is not None else None


def in_thread(check):
    """An async condition for wait_until from a blocking one (the Secret Service, the
    accessibility tree, a socket probe)."""
    async def run():
        return await asyncio.to_thread(check)
    return run


def start_talvane(logs_dir, env=None):
    return DesktopApp(env={"TALVANE_LOG_DIR": logs_dir, **(env or {})})
