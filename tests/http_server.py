#!/usr/bin/env python3
"""The maker's web server as the tests see it: a small HTTP/1.0 server on 127.0.0.1.

    http_server.py --root DIR --port-file FILE --log FILE [switches]

It binds a free port and writes its number to FILE once it listens. It serves
  HEAD/GET /protec/relexo/LEXVERS.TXT                 DIR/LEXVERS.TXT
  HEAD/GET /protec/relexo/load_zip.php3?FICHIER=NAME  DIR/NAME
(404 when the file is missing) and takes
  POST /protec/relexo/traitement.php3                 body saved to DIR/posted.bin,
answered 200 with a body as long as the posted body less its "AJOUTER=" prefix.
Every request's head (request line and headers, byte for byte, up to and including the
blank line) is appended to the log. The switches bring the faults a client meets.
The server stops by itself after --idle-exit seconds without a request, or when the
process that started it is gone. Standard library only.
"""

import argparse
import http
import os
import socket
import socketserver
import sys
import threading
import time

VERSION_PATH = "/protec/relexo/LEXVERS.TXT"
ZIP_PATH = "/protec/relexo/load_zip.php3"
POST_PATH = "/protec/relexo/traitement.php3"
POST_KEY = b"AJOUTER="
HOP_PREFIX = "/hop/"
MAX_HEAD = 64 * 1024

args = None
log_lock = threading.Lock()
last_activity = time.monotonic()


def parse_args():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--root", required=True, help="folder of the served files")
    p.add_argument("--port-file", required=True, help="the port number is written here")
    p.add_argument("--log", required=True, help="raw request heads are appended here")
    p.add_argument("--head-status", type=int, default=0, help="HEAD requests get this status")
    p.add_argument("--status", type=int, default=0, help="every request gets this status")
    p.add_argument("--redirects", type=int, default=0,
                   help="redirect every request this many times before serving it")
    p.add_argument("--delay", type=float, default=0.0, help="seconds to wait before replying")
    p.add_argument("--short-body", action="store_true",
                   help="send half the body under the whole body's Content-Length, then close")
    p.add_argument("--close-early", action="store_true",
                   help="close the connection after reading the request, without a reply")
    p.add_argument("--endless", action="store_true",
                   help="GET replies never end (bytes keep coming until the client goes, 20 s at most)")
    p.add_argument("--post-endless", action="store_true", help="the same for POST replies")
    p.add_argument("--drip", type=float, default=0.0,
                   help="GET replies send their body one byte every this many seconds (60 s at most)")
    p.add_argument("--interim", type=float, default=0.0,
                   help="before its reply, every request gets an interim '100 Continue' every this "
                        "many seconds (60 s at most)")
    p.add_argument("--lengths", default="",
                   help="comma-separated offsets: GET replies carry one Content-Length header per "
                        "offset, each the body's length plus the offset (\"0,5\": two that disagree)")
    p.add_argument("--length-value", default=None,
                   help="GET replies carry this Content-Length value as it is, whatever the body "
                        "(\"99999999999999999999999\": a length that overflows)")
    p.add_argument("--credentials-redirect", action="store_true",
                   help="redirect every request once to the same place under http://user:secret@127.0.0.1")
    p.add_argument("--post-extra", type=int, default=0,
                   help="the POST reply is this many bytes longer (or shorter) than it should")
    p.add_argument("--idle-exit", type=float, default=60.0,
                   help="exit after this many seconds without a request")
    return p.parse_args()


CREDENTIALS_PREFIX = "/cred"
BOUND = 60.0  # no hostile reply lasts longer than this


def log_head(head):
    with log_lock, open(args.log, "ab") as f:
        f.write(head)


def reply(sock, status, body=b"", head_only=False, length=None, extra_headers=()):
    phrase = http.HTTPStatus(status).phrase if status in http.HTTPStatus._value2member_map_ else "Unknown"
    lines = ["HTTP/1.0 %d %s" % (status, phrase)]
    lines += list(extra_headers)
    lines.append("Content-Type: application/octet-stream")
    lines.append("Content-Length: %d" % (len(body) if length is None else length))
    sock.sendall(("\r\n".join(lines) + "\r\n\r\n").encode("latin-1"))
    if not head_only:
        sock.sendall(body)


def split_target(target):
    path, _, query = target.partition("?")
    return path, query


def served_file(path, query):
    """The file of the root that a path names, or None."""
    if path == VERSION_PATH:
        return os.path.join(args.root, "LEXVERS.TXT")
    if path == ZIP_PATH:
        for part in query.split("&"):
            key, _, value = part.partition("=")
            if key == "FICHIER" and value and "/" not in value and value not in (".", ".."):
                return os.path.join(args.root, value)
    return None


class Handler(socketserver.BaseRequestHandler):
    def handle(self):
        global last_activity
        sock = self.request
        sock.settimeout(30)
        head = b""
        try:
            while b"\r\n\r\n" not in head and len(head) < MAX_HEAD:
                chunk = sock.recv(4096)
                if not chunk:
                    break
                head += chunk
        except OSError:
            return
        last_activity = time.monotonic()
        head, sep, rest = head.partition(b"\r\n\r\n")
        log_head(head + sep)
        if not sep:
            return
        request_line, *header_lines = head.decode("latin-1").split("\r\n")
        parts = request_line.split(" ")
        if len(parts) != 3:
            reply(sock, 400)
            return
        method, target, _ = parts
        headers = {}
        for line in header_lines:
            name, _, value = line.partition(":")
            headers[name.strip().lower()] = value.strip()
        body = rest
        if method == "POST":
            want = int(headers.get("content-length", "0") or 0)
            while len(body) < want:
                chunk = sock.recv(65536)
                if not chunk:
                    break
                body += chunk
        try:
            self.answer(sock, method, target, body)
        except OSError:
            pass  # the client went away

    def answer(self, sock, method, target, body):
        if args.delay:
            time.sleep(args.delay)
        if args.close_early:
            sock.shutdown(socket.SHUT_RDWR)
            return
        if args.interim:
            stop = time.monotonic() + BOUND
            while time.monotonic() < stop:
                sock.sendall(b"HTTP/1.1 100 Continue\r\n\r\n")
                time.sleep(args.interim)
        path, query = split_target(target)
        if args.credentials_redirect:
            if not path.startswith(CREDENTIALS_PREFIX + "/"):
                port = self.server.server_address[1]
                location = "http://user:secret@127.0.0.1:%d%s%s" % (port, CREDENTIALS_PREFIX, target)
                reply(sock, 302, b"moved", head_only=(method == "HEAD"), extra_headers=["Location: " + location])
                return
            path = path[len(CREDENTIALS_PREFIX):]
        if args.redirects:
            hop = 0
            if path.startswith(HOP_PREFIX):
                number, _, rest = path[len(HOP_PREFIX):].partition("/")
                hop, path = int(number), "/" + rest
            if hop < args.redirects:
                again = HOP_PREFIX + str(hop + 1) + target if hop == 0 else \
                    HOP_PREFIX + str(hop + 1) + path + ("?" + query if query else "")
                # Absolute and relative locations in turn.
                port = self.server.server_address[1]
                location = ("http://127.0.0.1:%d" % port + again) if hop % 2 == 0 else again
                reply(sock, 302, b"moved", head_only=(method == "HEAD"),
                      extra_headers=["Location: " + location])
                return
        head_only = method == "HEAD"
        if head_only and args.head_status:
            reply(sock, args.head_status, head_only=True)
            return
        if args.status:
            reply(sock, args.status, b"<html>status %d</html>" % args.status, head_only=head_only)
            return
        if method == "POST":
            if path != POST_PATH:
                reply(sock, 404, b"not found")
                return
            with open(os.path.join(args.root, "posted.bin"), "wb") as f:
                f.write(body)
            words = len(body) - len(POST_KEY) if body.startswith(POST_KEY) else len(body)
            if args.post_endless:
                send_endless(sock, b"")
                return
            reply(sock, 200, b"o" * max(0, words + args.post_extra))
            return
        if method not in ("GET", "HEAD"):
            reply(sock, 501)
            return
        name = served_file(path, query)
        if name is None or not os.path.isfile(name):
            reply(sock, 404, b"<html>not found</html>", head_only=head_only)
            return
        with open(name, "rb") as f:
            content = f.read()
        if head_only:
            reply(sock, 200, content, head_only=True)
        elif args.endless:
            send_endless(sock, content)
        elif args.drip:
            reply(sock, 200, b"", length=len(content))
            stop = time.monotonic() + BOUND
            for i in range(len(content)):
                if time.monotonic() > stop:
                    break
                sock.sendall(content[i:i + 1])
                time.sleep(args.drip)
        elif args.length_value is not None:
            head = "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: %s\r\n\r\n"
            sock.sendall((head % args.length_value[:100]).encode("latin-1") + content)
        elif args.lengths:
            lines = ["HTTP/1.0 200 OK", "Content-Type: application/octet-stream"]
            lines += ["Content-Length: %d" % (len(content) + int(o)) for o in args.lengths.split(",")]
            sock.sendall(("\r\n".join(lines) + "\r\n\r\n").encode("latin-1") + content)
        elif args.short_body:
            reply(sock, 200, content[: len(content) // 2], length=len(content))
        else:
            reply(sock, 200, content)


def send_endless(sock, first):
    sock.sendall(b"HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\n\r\n" + first)
    stop = time.monotonic() + 20
    while time.monotonic() < stop:
        sock.sendall(b"x" * 512)
        time.sleep(0.005)


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    global args, last_activity
    args = parse_args()
    parent = os.getppid()
    server = Server(("127.0.0.1", 0), Handler)
    port = server.server_address[1]
    temp = args.port_file + ".part"
    with open(temp, "w") as f:
        f.write("%d\n" % port)
    os.replace(temp, args.port_file)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    last_activity = time.monotonic()
    while time.monotonic() - last_activity < args.idle_exit and os.getppid() == parent:
        time.sleep(0.2)
    os._exit(0)


if __name__ == "__main__":
    sys.exit(main())
