#!/usr/bin/env python3
"""The platform tests' HTTPS server, on 127.0.0.1 only.

Usage: test_https_server.py DIR
DIR holds good.pem/good.key (a certificate for 127.0.0.1) and wrong.pem/wrong.key (one for another
name); files the tests want served are under DIR/files. Two ports are opened, one per certificate,
and printed as "PORTS <good> <wrong>" once the server listens. It answers until its standard input
closes or it gets SIGTERM.

Paths:
  /files/NAME         the file DIR/files/NAME (404 when missing)
  /json               a small JSON object
  /status/N           an empty answer with status N
  /notjson            a text that is not JSON
  /big                50 MB with a Content-Length
  /big-chunked        50 MB in chunks, with no length
  /bytes/N            N bytes with a Content-Length
  /slow               one byte every 0.2 s, without end
  /hang               reads the request and never answers
  /redirect-http      302 to the same server over plain http
  /redirect-loop      302 to itself
  /redirect-ok        302 to /json on this server
  /echo       (POST)  the body back
  /events     (POST)  records the ids of {"events": [{"id": ...}, ...]}; 200
  /events-fail (POST) 500 and nothing recorded but the attempt
  /events-hold (POST) records the ids as held, then keeps the answer back for up to a minute (until the
                      client goes): a POST in flight when the game is killed
  /received           {"posts": n, "ids": [every id received, in order], "failed": attempts refused,
                      "held": posts kept waiting, "heldIds": [their ids]}
  /requests           {"paths": [every path asked for, in order]}
  /base/B/ANY         answers as the path B with "~" read as "/" (so /base/status~500/promotions/flag.php
                      is a 500): a base address whose every endpoint behaves one way
"""
import json
import os
import signal
import ssl
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

DIR = sys.argv[1]
LOCK = threading.Lock()
RECEIVED = []
POSTS = [0]
FAILED = [0]
HELD = []
PATHS = []
BIG = 50 * 1024 * 1024


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send_body(self, status, body, content_type="application/json"):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def read_body(self):
        length = int(self.headers.get("Content-Length", "0"))
        return self.rfile.read(length) if length > 0 else b""

    def do_GET(self):
        path = self.path.split("?", 1)[0]
        with LOCK:
            PATHS.append(self.path)
        try:
            self.route_get(path)
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError, OSError):
            pass

    def route_get(self, path):
        port = self.server.server_address[1]
        if path.startswith("/base/"):
            return self.route_get("/" + path.split("/")[2].replace("~", "/"))
        if path.startswith("/files/"):
            name = os.path.basename(path[len("/files/"):])
            file = os.path.join(DIR, "files", name)
            if not os.path.isfile(file):
                return self.send_body(404, b"")
            with open(file, "rb") as f:
                return self.send_body(200, f.read())
        if path == "/json":
            return self.send_body(200, b'{"ok": true, "answer": 42}')
        if path.startswith("/status/"):
            return self.send_body(int(path[len("/status/"):]), b"")
        if path == "/notjson":
            return self.send_body(200, b"<html>this is not json</html>", "text/html")
        if path.startswith("/bytes/"):
            return self.send_body(200, b"x" * int(path[len("/bytes/"):]), "application/octet-stream")
        if path == "/big":
            self.send_response(200)
            self.send_header("Content-Length", str(BIG))
            self.end_headers()
            chunk = b"x" * 65536
            for _ in range(BIG // len(chunk)):
                self.wfile.write(chunk)
            return
        if path == "/big-chunked":
            self.send_response(200)
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            chunk = b"x" * 65536
            for _ in range(BIG // len(chunk)):
                self.wfile.write(b"%x\r\n%s\r\n" % (len(chunk), chunk))
            self.wfile.write(b"0\r\n\r\n")
            return
        if path == "/slow":
            self.send_response(200)
            self.send_header("Content-Length", "1000000")
            self.end_headers()
            for _ in range(300):  # a minute at most
                self.wfile.write(b"x")
                self.wfile.flush()
                time.sleep(0.2)
            return
        if path == "/hang":
            for _ in range(600):  # a minute at most, or until the client goes
                time.sleep(0.1)
                if self.server.stopping:
                    return
            return
        if path == "/redirect-http":
            return self.redirect("http://127.0.0.1:%d/json" % port)
        if path == "/redirect-loop":
            return self.redirect("https://127.0.0.1:%d/redirect-loop" % port)
        if path == "/redirect-ok":
            return self.redirect("https://127.0.0.1:%d/json" % port)
        if path == "/received":
            with LOCK:
                body = json.dumps({"posts": POSTS[0], "ids": RECEIVED, "failed": FAILED[0],
                                   "held": len(HELD), "heldIds": [i for ids in HELD for i in ids]}).encode()
            return self.send_body(200, body)
        if path == "/requests":
            with LOCK:
                body = json.dumps({"paths": PATHS}).encode()
            return self.send_body(200, body)
        self.send_body(404, b"")

    def redirect(self, location):
        self.send_response(302)
        self.send_header("Location", location)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def do_POST(self):
        path = self.path.split("?", 1)[0]
        with LOCK:
            PATHS.append(self.path)
        try:
            body = self.read_body()
            if path == "/echo":
                return self.send_body(200, body, self.headers.get("Content-Type", "text/plain"))
            if path == "/events":
                events = json.loads(body)["events"]
                with LOCK:
                    POSTS[0] += 1
                    RECEIVED.extend(e["id"] for e in events)
                return self.send_body(200, b'{"ok": true}')
            if path == "/events-fail":
                with LOCK:
                    FAILED[0] += 1
                return self.send_body(500, b"")
            if path == "/events-hold":
                ids = [e["id"] for e in json.loads(body)["events"]]
                with LOCK:
                    HELD.append(ids)
                for _ in range(600):  # a minute at most, or until the server stops
                    time.sleep(0.1)
                    if self.server.stopping:
                        return
                return self.send_body(503, b"")
            self.send_body(404, b"")
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError, OSError, ValueError, KeyError):
            pass


def serve(cert, key):
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.stopping = False
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(DIR, cert), os.path.join(DIR, key))
    server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def main():
    good = serve("good.pem", "good.key")
    wrong = serve("wrong.pem", "wrong.key")
    done = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: done.set())
    print("PORTS %d %d" % (good.server_address[1], wrong.server_address[1]), flush=True)
    # The test holds our standard input open; when it goes (even by a crash), so do we.
    threading.Thread(target=lambda: (sys.stdin.read(), done.set()), daemon=True).start()
    done.wait()
    good.stopping = wrong.stopping = True


if __name__ == "__main__":
    main()
