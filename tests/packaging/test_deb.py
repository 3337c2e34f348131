"""The Debian package as a user gets it: packed from the build, its files where a Linux desktop
looks for them and nothing outside /usr, no error from lintian, a valid desktop entry and
AppStream data; then the program extracted from it starts in a desktop session with a seeded
keyring and vault, and an extension pairs with it and is answered (tests/gui/test_main_window.py
against the extracted program, run where it was installed)."""
import os
import subprocess
import sys
import tempfile
import unittest

BUILD_DIR = os.environ["TALVANE_BUILD_DIR"]
HERE = os.path.dirname(os.path.abspath(__file__))
APP_ID = "org.talvane.Talvane"

EXPECTED_FILES = [
    "./usr/bin/talvane",
    f"./usr/share/applications/{APP_ID}.desktop",
    f"./usr/share/metainfo/{APP_ID}.metainfo.xml",
    f"./usr/share/icons/hicolor/48x48/apps/{APP_ID}.png",
    f"./usr/share/icons/hicolor/128x128/apps/{APP_ID}.png",
    f"./usr/share/icons/hicolor/256x256/apps/{APP_ID}.png",
    f"./usr/share/icons/hicolor/scalable/apps/{APP_ID}.svg",
    "./usr/share/talvane/psl_snapshot.dat",
    "./usr/share/man/man1/talvane.1.gz",
    "./usr/share/doc/talvane/copyright",
    "./usr/share/doc/talvane/changelog.gz",
]


def run(*command, **options):
    return subprocess.run(command, capture_output=True, text=True, **options)


class DebianPackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory()
        packed = run("cpack", "-G", "DEB", "-B", cls.scratch.name, cwd=BUILD_DIR)
        assert packed.returncode == 0, packed.stdout + packed.stderr
        debs = [name for name in os.listdir(cls.scratch.name) if name.endswith(".deb")]
        assert len(debs) == 1, debs
        cls.deb = os.path.join(cls.scratch.name, debs[0])
        cls.root = os.path.join(cls.scratch.name, "root")
        subprocess.run(["dpkg-deb", "-x", cls.deb, cls.root], check=True)

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def test_files_are_where_the_desktop_looks_and_nowhere_else(self):
        listing = run("dpkg-deb", "-c", self.deb).stdout.splitlines()
        paths = [line.split()[-1] for line in listing]
        for expected in EXPECTED_FILES:
            self.assertIn(expected, paths)
        self.assertEqual([p for p in paths if not p.startswith("./usr/") and p != "./"], [])

    def test_control_fields(self):
        fields = run("dpkg-deb", "-f", self.deb, "Package", "Depends", "Recommends").stdout
        self.assertIn("Package: talvane", fields)
        self.assertIn("libqt6widgets6", fields)  # computed from the linked libraries
        self.assertIn("libsecret-1-0", fields)
        self.assertIn("Recommends: gnome-keyring | kwalletmanager", fields)

    def test_lintian_reports_no_error(self):
        checked = run("lintian", "--fail-on", "error", "--tag-display-limit", "0", self.deb)
        self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)

    def test_desktop_entry_and_appstream_data_validate(self):
        share = os.path.join(self.root, "usr", "share")
        entry = run("desktop-file-validate",
                    os.path.join(share, "applications", f"{APP_ID}.desktop"))
        self.assertEqual(entry.returncode, 0, entry.stdout + entry.stderr)
        metainfo = run("appstreamcli", "validate", "--no-net",
                       os.path.join(share, "metainfo", f"{APP_ID}.metainfo.xml"))
        self.assertEqual(metainfo.returncode, 0, metainfo.stdout + metainfo.stderr)

    def test_extracted_program_starts_and_serves_the_extension(self):
        environment = dict(os.environ,
                           TALVANE=os.path.join(self.root, "usr", "bin", "talvane"),
                           TEST_RUN_PROGRAM_IN_PLACE="1")
        session = run(os.path.join(HERE, "..", "gui", "with_desktop_session.sh"), "unlocked",
                      sys.executable, os.path.join(HERE, "..", "gui", "test_main_window.py"),
                      env=environment, cwd=self.scratch.name)
        self.assertEqual(session.returncode, 0, session.stdout + session.stderr)


if __name__ == "__main__":
    unittest.main()
