"""The test pages (tests/browser/pages) served by Python's http.server on 127.0.0.1, over plain
http and over https with a throw-away self-signed certificate. Chromium reaches other host names
through --host-resolver-rules; a form posted to a test page gets that page, posted anywhere else
the welcome page."""
import http.server
import os
import ssl
import subprocess
import tempfile
import threading
from functools import partial

PAGES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "pages")

# Host names the browser maps to 127.0.0.1: a site with subdomains (example.com), another site
# (evil.test, also an intranet name) and an intranet host.
RESOLVER_RULES = ("MAP example.com 127.0.0.1, MAP *.example.com 127.0.0.1, "
                  "MAP evil.test 127.0.0.1, MAP wiki.corp 127.0.0.1")


class Handler(http.server.SimpleHTTPRequestHandler):
    def do_POST(self):
        self.rfile.read(int(self.headers.get("Content-Length") or 0))
        posted_to = os.path.join(PAGES, os.path.basename(self.path.split("?")[0]))
        with open(posted_to if os.path.isfile(posted_to) else os.path.join(PAGES, "welcome.html"), "rb") as f:
            body = f.read()
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


class SiteServer:
    def __init__(self):
        self.certs = tempfile.TemporaryDirectory()
        key, cert = (os.path.join(self.certs.name, n) for n in ("key.pem", "cert.pem"))
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                        "-keyout", key, "-out", cert, "-subj", "/CN=example.com",
                        "-addext", "subjectAltName=DNS:example.com,DNS:*.example.com,DNS:evil.test"],
                       check=True, capture_output=True)
        handler = partial(Handler, directory=PAGES)
        self.http = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.https = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        self.https.socket = context.wrap_socket(self.https.socket, server_side=True,
                                                  do_handshake_on_connect=False)
        for server in (self.http, self.https):
            threading.Thread(target=server.serve_forever, daemon=True).start()

    def http_url(self, host, path):
        return f"http://{host}:{self.http.server_address[1]}/{path}"

    def https_url(self, host, path):
        return f"https://{host}:{self.https.server_address[1]}/{path}"

    def stop(self):
        for server in (self.http, self.https):
            server.shutdown()
            server.server_close()
        self.certs.cleanup()
