"""The real talvane program in a desktop session of its own (tests/gui/with_desktop_session.sh),
read and operated through the accessibility tree."""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import pyatspi

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "interop"))
from extension_peer import PATIENCE  # noqa: E402

TALVANE = os.environ["TALVANE"]


def wait_for(condition, timeout=PATIENCE, interval=0.1):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(interval)
    raise AssertionError(f"timed out after {timeout} s")


def find(node, predicate):
    """The first node under `node` (itself included) for which predicate holds, or None."""
    try:
        if predicate(node):
            return node
        for i in range(node.childCount):
            found = find(node.getChildAtIndex(i), predicate)
            if found is not None:
                return found
    except Exception:  # a node that went away while the tree was read
        return None
    return None


def find_all(node, predicate):
    """Every node under `node` (itself included) for which predicate holds, in tree order."""
    found = []
    try:
        if predicate(node):
            found.append(node)
        for i in range(node.childCount):
            found += find_all(node.getChildAtIndex(i), predicate)
    except Exception:  # a node that went away while the tree was read
        pass
    return found


def by(role, name=None):
    return lambda node: node.getRoleName() == role and (name is None or node.name == name)


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def enabled(node):
    return node.getState().contains(pyatspi.STATE_ENABLED)


def checked(node):
    return node.getState().contains(pyatspi.STATE_CHECKED)


def shown(role, name=None):
    return lambda node: by(role, name)(node) and showing(node)


def gone(node):
    """True once `node` is no longer on screen, or no longer exists at all."""
    try:
        state = node.getState()
    except Exception:  # the window was destroyed while asked
        return True
    return state.contains(pyatspi.STATE_DEFUNCT) or not state.contains(pyatspi.STATE_SHOWING)


class DesktopApp:
    """One running talvane process and its node in the accessibility tree. The program runs as a
    copy alone in a folder of its own, so that it can find nothing of the build beside it, unless
    TEST_RUN_PROGRAM_IN_PLACE is set (an installed program, whose data folder is part of it)."""

    def __init__(self, env=None):
        environment = dict(os.environ)
        environment.update(env or {})
        self.folder = tempfile.TemporaryDirectory()
        program = (TALVANE if os.environ.get("TEST_RUN_PROGRAM_IN_PLACE")
                   else shutil.copy2(TALVANE, self.folder.name))
        self.process = subprocess.Popen([program], env=environment, cwd=self.folder.name,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.app = wait_for(self._application)

    def _application(self):
        if self.process.poll() is not None:
            raise AssertionError(f"talvane ended early: {self.process.communicate()}")
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.get_process_id() == self.process.pid:
                return app
        return None

    def node(self, predicate, timeout=PATIENCE):
        return wait_for(lambda: find(self.app, predicate), timeout)

    def press(self, button):
        self.act(button, "Press")

    def act(self, node, action):
        """Performs the named action ("Press", "Toggle", ...) as a screen reader would."""
        actions = node.queryAction()
        for i in range(actions.nActions):
            if actions.getName(i) == action:
                actions.doAction(i)
                return
        raise AssertionError(f"{node.name} has no {action} action")

    def click(self, node):
        """A left click in the middle of `node` on screen, as the pointer makes it. A view's row
        offers no accessible action that the view takes for a click (a tree view's rows offer
        only Toggle, which expands), so the click comes from the X server's test extension."""
        extents = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        pyatspi.Registry.generateMouseEvent(extents.x + extents.width // 2,
                                            extents.y + extents.height // 2, "b1c")

    def wait(self, timeout=PATIENCE):
        return self.process.wait(timeout=timeout)

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=PATIENCE)
        output = self.process.communicate()
        self.folder.cleanup()
        return output


class DesktopTestCase(unittest.IsolatedAsyncioTestCase):
    """A test case of the real program, whose window catches up with a change in its own time."""

    def eventually_equal(self, read, expected, msg=None):
        """Waits for read() to give `expected`; if it never does, fails showing what it gives."""
        try:
            wait_for(lambda: read() == expected)
            return
        except AssertionError:
            pass
        self.assertEqual(read(), expected, msg)
