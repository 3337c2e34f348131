"""A vault save killed at any moment leaves a vault that loads (strictly) to the last
acknowledged version or the one after it: killed at random moments of a save loop, and killed
at each system call of one save in turn. TALVANE_CRASH_KILLS sets the number of random kills
(300 by default; the long run uses 10000)."""
import os
import random
import signal
import subprocess
import tempfile
import threading
import time
import unittest

from vault_saver import SyscallTrace, acknowledged, loaded_version, saver_command, strace_run

RANDOM_KILLS = int(os.environ.get("TALVANE_CRASH_KILLS", "300"))


class CrashConsistency(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory(dir=os.environ.get("TALVANE_CRASH_DIR"))
        self.addCleanup(self.dir.cleanup)
        subprocess.run(saver_command(self.dir.name, 1), check=True, capture_output=True)

    def assert_loads_to_acknowledged_or_next(self, last_acknowledged, context):
        version = loaded_version(self.dir.name)
        self.assertIn(version, (last_acknowledged, last_acknowledged + 1), context)
        return version

    def test_killed_at_random_moments(self):
        rng = random.Random(20261215)
        version = loaded_version(self.dir.name)
        for kill in range(RANDOM_KILLS):
            saver = subprocess.Popen(saver_command(self.dir.name, 1_000_000),
                                     stdout=subprocess.PIPE, text=True)
            # The random moment counts from "ready", so that on a busy machine too the kill
            # lands in the save loop rather than in the start of the process.
            output = [saver.stdout.readline()]
            reader = threading.Thread(target=lambda: output.extend(saver.stdout))
            reader.start()
            time.sleep(rng.uniform(0.0, 0.03))
            saver.send_signal(signal.SIGKILL)
            saver.wait()
            reader.join()
            saver.stdout.close()
            self.assertEqual(output[0], "ready\n", f"kill {kill}")
            last = acknowledged("".join(output))
            version = self.assert_loads_to_acknowledged_or_next(
                version if last is None else last, f"kill {kill}")

    def test_killed_at_each_system_call_of_a_save(self):
        log = tempfile.NamedTemporaryFile(suffix=".strace", delete=False)
        self.addCleanup(os.unlink, log.name)
        trace = SyscallTrace(self.dir.name, log.name)
        self.assertGreater(len(trace.calls), 10)
        for name, occurrence, arguments in trace.calls:
            before = loaded_version(self.dir.name)
            run = strace_run(self.dir.name, 1, f"{name}:signal=KILL:when={occurrence}")
            # strace ends itself with the signal that ended the saver.
            self.assertEqual(run.returncode, -signal.SIGKILL, f"{name}({arguments}")
            last = acknowledged(run.stdout)
            self.assert_loads_to_acknowledged_or_next(before if last is None else last,
                                                      f"killed at {name}({arguments}")


if __name__ == "__main__":
    unittest.main()
