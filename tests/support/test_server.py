#!/usr/bin/env python3
"""A fault-injecting HTTP server for the tests: serves a release tree on a loopback address,
records every request, and answers chosen paths with faults.

Command line:
  test_server.py --host 127.0.0.1 --port 0 [--root DIR] [--base /zentrix/update]
                 [--log FILE] [--faults FILE] [--ready-file FILE] [--exit-with-parent] [--no-gzip]
                 [--tls-cert FILE --tls-key FILE]

  --host        loopback address to listen on (127.0.0.0/8 only)
  --port        port; 0 picks a free one (see --ready-file)
  --root        folder served under --base: GET <base>/a/b returns <root>/a/b. Paths are matched
                as bytes after percent-decoding, as nginx does, so a file named in GBK on disk
                answers the installer's GBK requests.
  --base        URL path that maps to --root (default "/")
  --log         every request is appended as one JSON line (an app_key value shows as <key>):
                {"method", "path" (raw, as sent), "query", "headers": [[name, value], ...],
                 "client", "time"}
  --faults      JSON file with the initial faults (format below)
  --ready-file  written ("host:port\\n", atomically) once the server listens
  --exit-with-parent  end when the process that started this one ends
  --tls-cert, --tls-key  also serve the same tree, faults and log over TLS with this certificate
                chain and key (PEM), on a second free port of the same address; the ready file
                then has a second line "host:tls-port". The control endpoints stay on the plain
                port, so the tests' checks never depend on the TLS under test.

Faults: a JSON object mapping a URL path to what to answer instead. A path matches a request
when both are equal after percent-decoding (non-ASCII characters in a key are taken as GBK; a
key may also be percent-encoded). Each value may hold:
  "status"          status code (default 200); "reason" its text
  "headers"         list of raw header lines sent as they are, e.g. "Location: http://..." or
                    "Location:http://..." (no blank), "Set-Cookie: a=1"
  "body"            body text (UTF-8); or "body_hex"; or "generate": N bytes (byte i = i % 251);
                    without any of them the file under --root is served, or an HTML 404 page
  "content_length"  Content-Length to announce instead of the body's real length
  "close_after"     send only this many body bytes, then close the connection
  "close_after_fraction"  the same as a fraction of the body's length (0.5: half of it)
  "stall_after"     send this many body bytes, then stall for "stall_seconds" (default 120)
                    before closing
  "delay"           seconds to wait before answering at all
  "rate"            send the body at this many bytes a second (in 1 KiB pieces); a client that
                    goes away ends it
  "times"           the fault answers only the first N requests for the path; later ones are
                    served normally
  "gzip"            true: when the request accepts gzip, the body is sent gzip-compressed with
                    "Content-Encoding: gzip" (and the lengths and cuts above count compressed bytes);
                    "always": compressed whatever the request accepts, as some proxies do
  "etag"            the ETag to announce instead of the one made from the body
  "no_validators"   true: neither ETag nor Last-Modified
  "no_ranges"       true: a Range header is ignored (the whole body, status 200)
  "ignore_if_range" true: a Range is served even when its If-Range does not match, as a broken
                    cache does
  "cut_times"       "close_after" and "stall_after" apply to the first N answers only; the
                    rest of the fault stays

Compressed copies: a file under --root that has a "<file>.gz" beside it is answered with that
copy, "Content-Encoding: gzip" and the copy's length when the request's Accept-Encoding names
gzip, as nginx's gzip_static does; "Vary: Accept-Encoding" is sent either way. --no-gzip serves
every file as it is, like a server that ignores Accept-Encoding.

A request for a whole URL ("GET http://host:port/path", as a client sends a forward proxy) is
answered and recorded as a request for its path: any such server can play a proxy in front of the
hosts it stands in for.

A 200 answer carries an ETag made from its body, a fixed Last-Modified and "Accept-Ranges: bytes".
A request with "Range: bytes=N-" (and an "If-Range" that matches the ETag or the Last-Modified,
when it has one; a weak ETag "W/..." never matches, as HTTP's strong comparison says) gets 206 with the bytes from N on and their Content-Range, or 416 when N is not
inside the body. "close_after" and "stall_after" count the bytes of the answer actually sent.

Control endpoints (not recorded, never faulted):
  POST /__control/faults     body: a faults object; replaces the current faults
  POST /__control/reset      forgets the recorded requests and the faults
  GET  /__control/count?path=P           number of recorded requests for P (all without P)
  GET  /__control/head?path=P&index=N    request line and header lines of the N-th request for
                                         P (0 first, -1 last, the default), CR LF separated
  GET  /__control/sent?path=P            body bytes sent for P so far (all paths without P)
The control answers are text/plain; a missing request gives status 404.
"""

import argparse
import gzip
import json
import os
import re
import ssl
import sys
import threading
import time
import urllib.parse
import zlib
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

CONTROL_PREFIX = "/__control/"
LAST_MODIFIED = "Sun, 13 Dec 2026 07:00:00 GMT"
RANGE = re.compile(r"^bytes=(\d+)-$")
# The request target a client sends a forward proxy: the whole URL.
ABSOLUTE_TARGET = re.compile(r"^https?://[^/?]*(.*)$")


APP_KEY = re.compile(r"(app_key=)[^&]*")


def redacted(entry):
    """The entry as the log file shows it: the analytics key replaced by "<key>"."""
    return dict(entry, query=APP_KEY.sub(r"\1<key>", entry["query"]))


def decoded_path_bytes(path):
    """The bytes a path names: percent escapes decoded, other characters taken as GBK."""
    return urllib.parse.unquote_to_bytes(path.encode("gbk", errors="surrogateescape"))


def raw_path_bytes(raw_path):
    """A request target's path as sent (latin-1 in http.server), percent-decoded."""
    return urllib.parse.unquote_to_bytes(raw_path.encode("latin-1"))


class ServerState:
    def __init__(self, root, base, log_path, faults, serve_gzip=True):
        self.serve_gzip = serve_gzip
        self.root = os.fsencode(os.path.abspath(root)) if root else None
        self.base = raw_path_bytes(base.rstrip("/"))
        self.log_path = log_path
        self.lock = threading.Lock()
        self.records = []
        self.faults = {}
        self.fault_uses = {}
        self.sent = {}
        self.cut_uses = {}
        self.stop = threading.Event()
        self.set_faults(faults)

    def set_faults(self, faults):
        with self.lock:
            self.faults = {decoded_path_bytes(k): v for k, v in faults.items()}
            self.fault_uses = {}
            self.cut_uses = {}

    def reset(self):
        with self.lock:
            self.records = []
            self.faults = {}
            self.fault_uses = {}
            self.sent = {}
            self.cut_uses = {}

    def take_cut(self, path_bytes, times):
        with self.lock:
            used = self.cut_uses.get(path_bytes, 0)
            self.cut_uses[path_bytes] = used + 1
            return used < times

    def add_sent(self, path_bytes, count):
        with self.lock:
            self.sent[path_bytes] = self.sent.get(path_bytes, 0) + count

    def sent_bytes(self, path_bytes):
        with self.lock:
            if path_bytes is None:
                return sum(self.sent.values())
            return self.sent.get(path_bytes, 0)

    def record(self, entry):
        # The in-memory record (read through the control endpoints) keeps every byte; the log
        # file on disk never holds the analytics key.
        with self.lock:
            self.records.append(entry)
            if self.log_path:
                with open(self.log_path, "a", encoding="utf-8") as log:
                    log.write(json.dumps(redacted(entry), ensure_ascii=False) + "\n")

    def take_fault(self, path_bytes):
        with self.lock:
            fault = self.faults.get(path_bytes)
            if fault is None:
                return None
            used = self.fault_uses.get(path_bytes, 0)
            if "times" in fault and used >= fault["times"]:
                return None
            self.fault_uses[path_bytes] = used + 1
            return fault

    def matching(self, path_bytes):
        with self.lock:
            if path_bytes is None:
                return list(self.records)
            return [r for r in self.records if raw_path_bytes(r["path"]) == path_bytes]


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "ZentrixTestServer/1.0"

    def log_message(self, format, *args):  # the JSON log is the record; keep stderr quiet
        pass

    @property
    def state(self):
        return self.server.state

    def split_target(self):
        # As a forward proxy the server is sent whole URLs; it answers their path from its own tree,
        # whatever host they name.
        absolute = ABSOLUTE_TARGET.match(self.path)
        target = (absolute.group(1) or "/") if absolute else self.path
        path, _, query = target.partition("?")
        return path, query

    def do_GET(self):
        path, query = self.split_target()
        if path.startswith(CONTROL_PREFIX):
            self.control_get(path[len(CONTROL_PREFIX):], query)
            return
        self.state.record({
            "method": self.command,
            "path": path,
            "query": query,
            "headers": [[k, v] for k, v in self.headers.items()],
            "client": self.client_address[0],
            "time": time.time(),
        })
        path_bytes = raw_path_bytes(path)
        fault = self.state.take_fault(path_bytes)
        if fault is not None:
            self.answer_fault(fault, path_bytes)
        else:
            self.answer_file(path_bytes)

    def do_POST(self):
        path, _ = self.split_target()
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        if path == CONTROL_PREFIX + "faults":
            try:
                self.state.set_faults(json.loads(body.decode("utf-8")))
            except (ValueError, AttributeError) as error:
                self.send_text(400, "bad faults: %s\n" % error)
                return
            self.send_text(200, "ok\n")
        elif path == CONTROL_PREFIX + "reset":
            self.state.reset()
            self.send_text(200, "ok\n")
        else:
            self.send_text(404, "unknown control\n")

    def control_get(self, name, query):
        params = urllib.parse.parse_qs(query, encoding="latin-1")
        path = params["path"][0].encode("latin-1") if "path" in params else None
        matches = self.state.matching(path)
        if name == "sent":
            self.send_text(200, "%d\n" % self.state.sent_bytes(path))
        elif name == "count":
            self.send_text(200, "%d\n" % len(matches))
        elif name == "head":
            index = int(params.get("index", ["-1"])[0])
            if not -len(matches) <= index < len(matches):
                self.send_text(404, "no such request\n")
                return
            entry = matches[index]
            target = entry["path"] + ("?" + entry["query"] if entry["query"] else "")
            lines = ["%s %s" % (entry["method"], target)]
            lines += ["%s: %s" % (k, v) for k, v in entry["headers"]]
            self.send_text(200, "\r\n".join(lines) + "\r\n")
        else:
            self.send_text(404, "unknown control\n")

    def send_text(self, status, text):
        data = text.encode("latin-1", errors="replace")
        self.send_response(status)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def file_path(self, path_bytes):
        """The path of the file a request names below --base, or None."""
        if self.state.root is None:
            return None
        base = self.state.base
        if base and not (path_bytes == base or path_bytes.startswith(base + b"/")):
            return None
        relative = path_bytes[len(base):].lstrip(b"/")
        parts = relative.split(b"/")
        if any(p in (b"", b".", b"..") for p in parts):
            return None
        return os.path.join(self.state.root, *parts)

    def file_bytes(self, path_bytes, suffix=b""):
        """The file a request names below --base (or that file's name + suffix), or None."""
        full = self.file_path(path_bytes)
        if full is None or not os.path.isfile(full + suffix):
            return None
        with open(full + suffix, "rb") as f:
            return f.read()

    def accepts_gzip(self):
        codings = self.headers.get("Accept-Encoding") or ""
        return any(c.split(";")[0].strip().lower() == "gzip" for c in codings.split(","))

    def answer_file(self, path_bytes):
        data = self.file_bytes(path_bytes)
        if data is None:
            self.send_body(404, None, [], b"<html><body><h1>404 Not Found</h1></body></html>", {})
            return
        compressed = self.file_bytes(path_bytes, b".gz") if self.state.serve_gzip else None
        if compressed is None:
            self.send_body(200, None, [], data, {}, path_bytes)
        elif self.accepts_gzip():
            self.send_body(200, None, ["Content-Encoding: gzip", "Vary: Accept-Encoding"], compressed, {}, path_bytes)
        else:
            self.send_body(200, None, ["Vary: Accept-Encoding"], data, {}, path_bytes)

    def answer_fault(self, fault, path_bytes):
        if "body" in fault:
            body = fault["body"].encode("utf-8")
        elif "body_hex" in fault:
            body = bytes.fromhex(fault["body_hex"])
        elif "generate" in fault:
            count = fault["generate"]
            body = (bytes(range(251)) * (count // 251 + 1))[:count]
        else:
            body = self.file_bytes(path_bytes)
            if body is None:
                body = b"<html><body><h1>404 Not Found</h1></body></html>"
        lines = list(fault.get("headers", []))
        if fault.get("gzip"):
            lines.append("Vary: Accept-Encoding")
            if fault.get("gzip") == "always" or self.accepts_gzip():
                body = gzip.compress(body, compresslevel=6, mtime=0)
                lines.append("Content-Encoding: gzip")
        self.send_body(fault.get("status", 200), fault.get("reason"), lines, body, fault, path_bytes)

    def ranged(self, status, extra_lines, body, fault):
        """Validators and ranges of a 200 answer: (status, header lines, body)."""
        if status != 200:
            return status, extra_lines, body
        lines = list(extra_lines)
        etag = fault.get("etag", '"%x-%08x"' % (len(body), zlib.crc32(body)))
        if not fault.get("no_validators"):
            lines += ["ETag: " + etag, "Last-Modified: " + LAST_MODIFIED]
        if fault.get("no_ranges"):
            return status, lines, body
        lines.append("Accept-Ranges: bytes")
        match = RANGE.match(self.headers.get("Range", "").strip())
        if not match:
            return status, lines, body
        if_range = self.headers.get("If-Range")
        strong = if_range is not None and not if_range.strip().startswith("W/")
        matches = strong and not fault.get("no_validators") and if_range.strip() in (etag, LAST_MODIFIED)
        if if_range is not None and not matches and not fault.get("ignore_if_range"):
            return status, lines, body
        first = int(match.group(1))
        if first >= len(body):
            return 416, lines + ["Content-Range: bytes */%d" % len(body)], b""
        lines.append("Content-Range: bytes %d-%d/%d" % (first, len(body) - 1, len(body)))
        return 206, lines, body[first:]

    def send_body(self, status, reason, extra_lines, body, fault, path_bytes=None):
        if self.state.stop.wait(fault.get("delay", 0)):
            return
        status, extra_lines, body = self.ranged(status, extra_lines, body, fault)
        length = fault.get("content_length", len(body))
        cut = None
        cutting = "cut_times" not in fault or self.state.take_cut(path_bytes, fault["cut_times"])
        for key in ("close_after", "stall_after"):
            if key in fault and cutting:
                cut = fault[key]
        if "close_after_fraction" in fault and cutting:
            cut = int(len(body) * fault["close_after_fraction"])
        closing = cut is not None or length != len(body)
        head = ["HTTP/1.1 %d %s" % (status, reason or self.responses.get(status, ("Status",))[0])]
        head += ["Server: " + self.server_version, "Content-Length: %d" % length]
        head += list(extra_lines)
        if closing:
            head.append("Connection: close")
            self.close_connection = True
        self.wfile.write(("\r\n".join(head) + "\r\n\r\n").encode("latin-1"))
        sent = body if cut is None else body[:cut]
        if "rate" in fault:
            # Counted piece by piece, so a test can see a slow body on its way.
            if not self.send_slowly(sent, fault["rate"], path_bytes):
                self.close_connection = True
                return
        else:
            self.wfile.write(sent)
            self.wfile.flush()
            if path_bytes is not None:
                self.state.add_sent(path_bytes, len(sent))
        if "stall_after" in fault and cutting:
            self.state.stop.wait(fault.get("stall_seconds", 120))
        if closing:
            self.close_connection = True

    def send_slowly(self, data, rate, path_bytes):
        """False when the client went away or the server stops before the end."""
        piece = 1024
        for start in range(0, len(data), piece):
            try:
                self.wfile.write(data[start:start + piece])
                self.wfile.flush()
            except (BrokenPipeError, ConnectionResetError):
                return False
            if path_bytes is not None:
                self.state.add_sent(path_bytes, len(data[start:start + piece]))
            if self.state.stop.wait(piece / rate):
                return False
        return True


def watch_parent(parent_pid):
    while os.getppid() == parent_pid:
        time.sleep(1)
    os._exit(0)


def main():
    parser = argparse.ArgumentParser(description="Fault-injecting HTTP test server (loopback only).")
    parser.add_argument("--host", required=True)
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--root")
    parser.add_argument("--base", default="/")
    parser.add_argument("--log")
    parser.add_argument("--faults")
    parser.add_argument("--ready-file")
    parser.add_argument("--exit-with-parent", action="store_true")
    parser.add_argument("--tls-cert")
    parser.add_argument("--tls-key")
    parser.add_argument("--no-gzip", action="store_true")
    args = parser.parse_args()
    if not args.host.startswith("127."):
        parser.error("the test server listens on loopback addresses (127.0.0.0/8) only")

    faults = {}
    if args.faults:
        with open(args.faults, encoding="utf-8") as f:
            faults = json.load(f)
    state = ServerState(args.root, args.base, args.log, faults, serve_gzip=not args.no_gzip)
    server = ThreadingHTTPServer((args.host, args.port), Handler)
    server.daemon_threads = True
    server.state = state
    servers = [server]
    if args.tls_cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.tls_cert, args.tls_key)
        secure = ThreadingHTTPServer((args.host, 0), Handler)
        secure.daemon_threads = True
        secure.state = state
        secure.socket = context.wrap_socket(secure.socket, server_side=True)
        threading.Thread(target=secure.serve_forever, daemon=True).start()
        servers.append(secure)
    if args.exit_with_parent:
        threading.Thread(target=watch_parent, args=(os.getppid(),), daemon=True).start()
    if args.ready_file:
        temporary = args.ready_file + ".tmp"
        with open(temporary, "w") as f:
            for listening in servers:
                f.write("%s:%d\n" % listening.server_address[:2])
        os.replace(temporary, args.ready_file)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        state.stop.set()
        for listening in servers:
            listening.server_close()


if __name__ == "__main__":
    sys.exit(main())
