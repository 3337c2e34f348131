"""Each step of a save failing with each disk error: a failure in writing the temporary file or
in the rename is a failed save (reported to the engine's host, the vault file byte for byte as
before, no temporary file left, the change kept in memory); a failing backup copy or directory
sync does not fail the save."""
import os
import subprocess
import tempfile
import unittest

from vault_saver import SyscallTrace, loaded_version, saver_command, strace_run

ERRORS = ("ENOSPC", "EIO", "EACCES", "EROFS")
# (step, system call, text in its arguments, whether the save fails)
STEPS = (
    ("open the temporary file", "openat", "vault.enc.tmp", True),
    ("write the temporary file", "write", "CRVN2", True),
    ("sync the temporary file", "fsync", "", True),
    ("copy the vault to the backup", "link", "vault.enc.bak", False),
    ("rename over the vault", "rename", "vault.enc.tmp", True),
    ("open the directory", "openat", "O_DIRECTORY", False),
)


def file_bytes(path):
    with open(path, "rb") as f:
        return f.read()


class SaveFaults(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)
        subprocess.run(saver_command(self.dir.name, 2), check=True, capture_output=True)
        log = tempfile.NamedTemporaryFile(suffix=".strace", delete=False)
        self.addCleanup(os.unlink, log.name)
        self.trace = SyscallTrace(self.dir.name, log.name)

    def vault(self):
        return os.path.join(self.dir.name, "vault.enc")

    def test_each_step_with_each_error(self):
        # The directory sync is the last fsync of the save.
        directory_sync = ("fsync", max(n for name, n, _ in self.trace.calls if name == "fsync"))
        cells = [(step, self.trace.first(call, contains), fails)
                 for step, call, contains, fails in STEPS]
        cells.append(("sync the directory", directory_sync, False))
        for step, (call, occurrence), fails in cells:
            for error in ERRORS:
                with self.subTest(step=step, error=error):
                    before = file_bytes(self.vault())
                    version = loaded_version(self.dir.name)
                    run = strace_run(self.dir.name, 1,
                                     f"{call}:error={error}:when={occurrence}")
                    self.assertFalse(os.path.exists(self.vault() + ".tmp"))
                    if fails:
                        self.assertEqual(run.returncode, 3, run.stderr)
                        self.assertEqual(run.stdout.splitlines()[-2:],
                                         [f"failed {version + 1}", f"memory {version + 1}"])
                        self.assertEqual(file_bytes(self.vault()), before)
                        self.assertEqual(loaded_version(self.dir.name), version)
                    else:
                        self.assertEqual(run.returncode, 0, run.stderr)
                        self.assertEqual(loaded_version(self.dir.name), version + 1)


if __name__ == "__main__":
    unittest.main()
