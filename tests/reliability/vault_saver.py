"""Drives tests/tools/vault_saver (the engine's change-and-save path in a process of its own) and
reads the vault back with tests/tools/vault_file_cli, for crash and disk-fault tests."""
import json
import os
import re
import subprocess

VAULT_SAVER = os.environ["VAULT_SAVER"]
VAULT_FILE_CLI = os.environ["VAULT_FILE_CLI"]
KEY = "5a" * 32
# LeakSanitizer cannot stop the world of a process that a tracer holds: no leak check under
# strace (the sanitizer builds check the saver's leaks where it runs untraced).
TRACED_ENV = dict(os.environ, ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0")


def saver_command(directory, count):
    return [VAULT_SAVER, directory, KEY, str(count)]


def loaded_version(directory):
    """The version a strict load gives, or raises when the vault does not load."""
    result = subprocess.run([VAULT_FILE_CLI, "load", directory, KEY], capture_output=True,
                            text=True)
    if result.returncode != 0:
        raise AssertionError(f"the vault does not load: {result.stderr.strip()}")
    return json.loads(result.stdout).get("version", 0)


def acknowledged(output):
    """The last version the saver acknowledged in its output, or None."""
    acks = re.findall(r"^ack (\d+)$", output, re.MULTILINE)
    return int(acks[-1]) if acks else None


class SyscallTrace:
    """One save traced with strace: each system call after "ready", with its name and its
    occurrence number among the process's calls of that name (what strace's when= counts)."""

    LINE = re.compile(r"^(?:\d+\s+)?(\w+)\((.*)$")  # strace pads the pid column

    def __init__(self, directory, log_path):
        subprocess.run(["strace", "-f", "-qq", "-o", log_path, *saver_command(directory, 1)],
                       check=True, capture_output=True, env=TRACED_ENV)
        self.calls = []
        seen = {}
        started = False
        with open(log_path) as log:
            for line in log:
                match = self.LINE.match(line.strip())
                if not match:
                    continue
                name, rest = match.groups()
                seen[name] = seen.get(name, 0) + 1
                if not started:
                    started = name == "write" and rest.startswith('1, "ready')
                    continue
                if name != "exit_group":
                    self.calls.append((name, seen[name], rest))

    def first(self, name, contains=""):
        """(name, occurrence) of the first call after "ready" of that name whose arguments hold
        `contains`."""
        for call, occurrence, rest in self.calls:
            if call == name and contains in rest:
                return call, occurrence
        raise AssertionError(f"no {name} call with {contains!r} in the save")


def strace_run(directory, count, inject):
    return subprocess.run(["strace", "-f", "-qq", "-o", os.devnull, "-e", f"inject={inject}",
                           *saver_command(directory, count)], capture_output=True, text=True,
                          env=TRACED_ENV)
