"""Debian's Chromium in new headless mode with the extension loaded, driven over the Chrome
DevTools Protocol (python3-websockets): pages are opened and attached as flat sessions; the
extension's service worker is never attached (an attached debugger keeps a worker alive and would
hide lifetime faults), only looked at in the browser's list of targets.
"""
import asyncio
import base64
import hashlib
import itertools
import json
import os
import shutil
import subprocess
import tempfile
import time

import websockets

CHROMIUM = "/usr/lib/chromium/chromium"
REPO = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
EXTENSION_DIR = os.path.join(REPO, "extension")

# The longest any test waits for something that must happen; a passing test never waits it out.
PATIENCE = 60


def extension_id():
    """The ID Chromium derives from the manifest's public key: the first 32 hex digits of the
    SHA-256 of the DER key, with 0-f written as a-p."""
    with open(os.path.join(EXTENSION_DIR, "manifest.json"), encoding="utf-8") as f:
        key = base64.b64decode(json.load(f)["key"])
    return "".join(chr(ord("a") + int(c, 16)) for c in hashlib.sha256(key).hexdigest()[:32])


EXTENSION_ID = extension_id()
EXTENSION_ORIGIN = f"chrome-extension://{EXTENSION_ID}"


class ProtocolError(Exception):
    pass


class DevTools:
    """One WebSocket to the browser; commands to the browser or to an attached session."""

    def __init__(self, ws):
        self.ws = ws
        self.ids = itertools.count(1)
        self.replies = {}
        self.listeners = []
        self.reader = asyncio.create_task(self._read())

    @classmethod
    async def connect(cls, url):
        ws = await websockets.connect(url, max_size=None, ping_interval=None,
                                      open_timeout=PATIENCE)
        return cls(ws)

    async def _read(self):
        try:
            async for text in self.ws:
                message = json.loads(text)
                if "id" in message:
                    future = self.replies.pop(message["id"], None)
                    if future and not future.done():
                        future.set_result(message)
                else:
                    for listener in list(self.listeners):
                        listener(message)
        except websockets.ConnectionClosed:
            pass
        finally:
            for future in self.replies.values():
                if not future.done():
                    future.set_exception(ProtocolError("the browser connection closed"))

    async def send(self, method, params=None, session=None, timeout=PATIENCE):
        number = next(self.ids)
        message = {"id": number, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        future = asyncio.get_running_loop().create_future()
        self.replies[number] = future
        await self.ws.send(json.dumps(message))
        reply = await asyncio.wait_for(future, timeout)
        if "error" in reply:
            raise ProtocolError(f"{method}: {reply['error']}")
        return reply["result"]

    def listen(self, listener):
        self.listeners.append(listener)
        return lambda: self.listeners.remove(listener)

    async def close(self):
        await self.ws.close()
        await self.reader


def quiet_event_loop():
    """unittest runs asyncio in debug mode, which reports every step slower than 0.1 s: on a
    busy machine that is noise, not news."""
    asyncio.get_running_loop().slow_callback_duration = PATIENCE


async def wait_until(condition, timeout=PATIENCE, interval=0.1, what="condition"):
    """Polls an async condition until it gives a true value, which it returns."""
    deadline = time.monotonic() + timeout
    while True:
        value = await condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"{what} not reached in {timeout} s")
        await asyncio.sleep(interval)


class Page:
    """A tab attached as a flat session."""

    def __init__(self, devtools, target_id, session):
        self.devtools, self.target_id, self.session = devtools, target_id, session
        self.log = []
        self.contexts = []
        self._unlisten = devtools.listen(self._on_event)

    def _on_event(self, message):
        if message.get("sessionId") != self.session:
            return
        if message["method"] == "Log.entryAdded":
            self.log.append(message["params"]["entry"])
        elif message["method"] == "Runtime.executionContextCreated":
            self.contexts.append(message["params"]["context"])

    async def send(self, method, params=None):
        return await self.devtools.send(method, params, self.session)

    async def evaluate(self, expression):
        result = await self.send("Runtime.evaluate", {"expression": expression, "awaitPromise": True,
                                                      "returnByValue": True})
        if "exceptionDetails" in result:
            raise ProtocolError(f"{expression}: {result['exceptionDetails']}")
        return result["result"].get("value")

    async def evaluate_in_content_script(self, expression):
        """Evaluates in the extension's content-script world of the top frame: what the
        extension's code in this page, or a page that took that code over, can reach."""
        top = (await self.send("Page.getFrameTree"))["frameTree"]["frame"]["id"]
        await self.send("Runtime.enable")

        async def world():
            return next((c["id"] for c in self.contexts if c["origin"] == EXTENSION_ORIGIN
                         and c["auxData"].get("frameId") == top), None)
        context = await wait_until(world, what="the extension's content-script world")
        result = await self.send("Runtime.evaluate", {"expression": expression, "contextId": context,
                                                      "awaitPromise": True, "returnByValue": True})
        if "exceptionDetails" in result:
            raise ProtocolError(f"{expression}: {result['exceptionDetails']}")
        return result["result"].get("value")

    async def wait_for(self, expression, timeout=PATIENCE):
        """Waits until the expression is true in the page; returns its value. Evaluation errors
        (a page between two documents) count as not yet."""
        async def check():
            try:
                return await self.evaluate(expression)
            except ProtocolError:
                return None
        return await wait_until(check, timeout, what=expression)

    async def loaded(self, url_part=""):
        """Waits for the page's document (not the blank one a new tab starts with) to load."""
        await self.wait_for("document.readyState === 'complete' && location.href !== 'about:blank' && "
                            f"location.href.includes({json.dumps(url_part)})")

    async def _document(self):
        return (await self.send("DOM.getDocument", {"depth": -1, "pierce": True}))["root"]

    async def _click_node(self, node_id):
        box = (await self.send("DOM.getBoxModel", {"nodeId": node_id}))["model"]["border"]
        x = (box[0] + box[2] + box[4] + box[6]) / 4
        y = (box[1] + box[3] + box[5] + box[7]) / 4
        await self.send("Page.bringToFront")
        for kind in ("mouseMoved", "mousePressed", "mouseReleased"):
            await self.send("Input.dispatchMouseEvent", {"type": kind, "x": x, "y": y, "button": "left",
                                                         "clickCount": 1})

    async def click(self, selector):
        """A real click (trusted events) on the element of the top document."""
        root = await self._document()
        found = await self.send("DOM.querySelector", {"nodeId": root["nodeId"], "selector": selector})
        if not found["nodeId"]:
            raise AssertionError(f"no element {selector}")
        await self._click_node(found["nodeId"])

    async def _closed_shadow_trees(self):
        """The roots of the closed shadow trees in the page and its frames: what the extension
        shows in the page, found the way the browser sees it, not through the page's scripts."""
        roots = []

        def walk(node):
            for child in node.get("children", []):
                walk(child)
            for root in node.get("shadowRoots", []):
                if root.get("shadowRootType") == "closed":
                    roots.append(root)
                else:
                    walk(root)
            if "contentDocument" in node:
                walk(node["contentDocument"])

        walk(await self._document())
        return roots

    @staticmethod
    def _text_of(node):
        if node["nodeType"] == 3:
            return node.get("nodeValue", "")
        return " ".join(Page._text_of(child) for child in node.get("children", []))

    async def shadow_text(self):
        """The text in closed shadow roots, blanks collapsed."""
        return " ".join(" ".join(self._text_of(root).split()) for root in await self._closed_shadow_trees())

    async def shadow_buttons(self):
        """The buttons in closed shadow roots, as {text: {"node": nodeId, "armed": bool}}, armed
        when the button says it acts on clicks (it is not aria-disabled)."""
        buttons = {}

        def walk(node):
            if node.get("nodeName") == "BUTTON":
                attributes = dict(zip(node["attributes"][::2], node["attributes"][1::2]))
                buttons[" ".join(self._text_of(node).split())] = {
                    "node": node["nodeId"], "armed": attributes.get("aria-disabled") != "true"}
            for child in node.get("children", []):
                walk(child)

        for root in await self._closed_shadow_trees():
            walk(root)
        return buttons

    async def click_shadow_button(self, text, armed=True, timeout=PATIENCE):
        """Clicks the button once it acts on clicks, or (armed=False) as soon as it is there."""
        async def find():
            button = (await self.shadow_buttons()).get(text)
            return button if button and (button["armed"] or not armed) else None
        await self._click_node((await wait_until(find, timeout, what=f"button {text!r}"))["node"])

    async def press_enter(self):
        """A real Enter key press in the focused element."""
        await self.send("Input.dispatchKeyEvent", {"type": "keyDown", "key": "Enter", "code": "Enter",
                                                   "windowsVirtualKeyCode": 13, "text": "\r"})
        await self.send("Input.dispatchKeyEvent", {"type": "keyUp", "key": "Enter", "code": "Enter",
                                                   "windowsVirtualKeyCode": 13})

    async def type_into(self, selector_expression, text):
        """Focuses the element the expression gives and types the text as keyboard input."""
        await self.evaluate(f"({selector_expression}).focus()")
        await self.send("Input.insertText", {"text": text})

    async def close(self):
        self._unlisten()
        await self.devtools.send("Target.closeTarget", {"targetId": self.target_id})


class Chromium:
    """A headless Chromium with a fresh profile and the extension loaded."""

    def __init__(self, resolver_rules=""):
        self.profile = tempfile.TemporaryDirectory()
        arguments = [
            CHROMIUM, "--headless=new", "--no-sandbox", "--disable-gpu",
            f"--user-data-dir={self.profile.name}", "--remote-debugging-port=0",
            f"--load-extension={EXTENSION_DIR}", f"--disable-extensions-except={EXTENSION_DIR}",
            # The machine may have no network: nothing of Chromium's own may try to reach it.
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            "--no-first-run", "--no-default-browser-check", "--password-store=basic",
            "--ignore-certificate-errors", "--window-size=1280,900",
        ]
        if resolver_rules:
            arguments.append(f"--host-resolver-rules={resolver_rules}")
        self.process = subprocess.Popen(arguments + ["about:blank"], stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        self.devtools = None
        self.url = None

    async def start(self):
        path = os.path.join(self.profile.name, "DevToolsActivePort")

        async def port_file():
            if self.process.poll() is not None:
                raise AssertionError("Chromium ended at start")
            try:
                with open(path, encoding="utf-8") as f:
                    lines = f.read().split("\n")
                return lines if len(lines) >= 2 and lines[1] else None
            except FileNotFoundError:
                return None
        port, browser_path = (await wait_until(port_file, what="DevToolsActivePort"))[:2]
        self.url = f"ws://127.0.0.1:{port}{browser_path}"
        self.devtools = await DevTools.connect(self.url)
        return self

    async def open(self, url, wait=True, background=False):
        target = (await self.devtools.send("Target.createTarget", {"url": url, "background": background}))["targetId"]
        return await self.attach(target, url if wait else None)

    async def attach(self, target_id, url=None):
        session = (await self.devtools.send("Target.attachToTarget",
                                            {"targetId": target_id, "flatten": True}))["sessionId"]
        page = Page(self.devtools, target_id, session)
        await page.send("Log.enable")
        if url is not None:
            await page.loaded()
        return page

    async def targets(self, kind=None):
        infos = (await self.devtools.send("Target.getTargets"))["targetInfos"]
        return [t for t in infos if kind is None or t["type"] == kind]

    async def page_showing(self, url_part, kind="page"):
        """Attaches to the page (or, with kind "iframe", the frame of another site, which runs
        apart from its page) whose address holds url_part once there is one."""
        async def find():
            return [t for t in await self.targets(kind) if url_part in t["url"]]
        target = (await wait_until(find, what=f"a page at {url_part}"))[0]
        page = await self.attach(target["targetId"])
        await page.loaded(url_part)
        return page

    async def service_worker(self):
        """The extension's service worker target, when it runs."""
        workers = [t for t in await self.targets("service_worker")
                   if t["url"].startswith(EXTENSION_ORIGIN)]
        return workers[0] if workers else None

    async def stop(self):
        if self.devtools:
            try:
                await self.devtools.send("Browser.close", timeout=10)
            except (ProtocolError, asyncio.TimeoutError):
                pass
            await self.devtools.close()
        try:
            self.process.wait(timeout=PATIENCE)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        shutil.rmtree(self.profile.name, ignore_errors=True)
        self.profile.cleanup()
