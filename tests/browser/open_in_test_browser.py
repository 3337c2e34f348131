"""Stands in for the `chromium` and `google-chrome` commands that Talvane's launcher starts:
opens each web address given in the test's running browser, over the DevTools Protocol address
in TALVANE_TEST_DEVTOOLS, the way a second start of a running browser hands its address to the
first."""
import asyncio
import json
import os
import sys

import websockets


async def open_all(urls):
    async with websockets.connect(os.environ["TALVANE_TEST_DEVTOOLS"], max_size=None,
                                  ping_interval=None) as ws:
        for number, url in enumerate(urls, 1):
            await ws.send(json.dumps({"id": number, "method": "Target.createTarget",
                                      "params": {"url": url}}))
            while json.loads(await ws.recv()).get("id") != number:
                pass


if __name__ == "__main__":
    asyncio.run(open_all([a for a in sys.argv[1:] if a.startswith(("http://", "https://"))]))
