#!/usr/bin/python3
"""A scripted HTTP/1.1 server for the retry tests: `scripted_server.py PORT LOG`.

/seq/ID?A,B,C  answers the n-th request for ID with the n-th status of the
               list (the last one repeats): "200" sends "payload ID\\n", "429:2"
               sends 429 with Retry-After: 2, any other code an empty body.
/reset/ID      100,000 bytes with ETag "v1" and byte ranges (If-Range
               honoured); the first request for ID breaks its connection
               after 40,000 of them.
/lying/MODE/ID  20,000 bytes of version 1 (ETag "v1"), and a server that
               lies when asked for the rest: "short" sends only 1,000 bytes of
               it (Content-Range says so), "changed" ignores If-Range and sends
               the rest of version 2 (ETag "v2"), "novalidator" sends the rest
               with neither ETag nor Last-Modified; any other MODE ("honest")
               sends the rest as asked.
/stall/ID      announces 100,000 bytes, sends 1,000, then nothing for 30 s.
/disposition/NAME?VALUE  "payload NAME\n" with the header Content-Disposition:
               VALUE (percent-decoded, sent byte for byte); "long" names a file
               of 304 bytes.
Every request is logged to LOG as "METHOD PATH|range=...|ifrange=...".
"""
import http.server
import socket
import sys
import threading
import time
import urllib.parse

COUNTS = {}
LOCK = threading.Lock()
BODY = bytes((i * 7 + i // 251) % 256 for i in range(100000))
VERSION1 = bytes((i * 3 + 1) % 256 for i in range(20000))
VERSION2 = bytes((i * 5 + 2) % 256 for i in range(20000))


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def nth(self, key):
        with LOCK:
            COUNTS[key] = COUNTS.get(key, 0) + 1
            return COUNTS[key]

    def do_GET(self):
        with open(sys.argv[2], "a") as log:
            log.write("%s %s|range=%s|ifrange=%s\n" % (self.command, self.path, self.headers.get("Range", "-"),
                                                      self.headers.get("If-Range", "-")))
        path, _, query = self.path.partition("?")
        if path.startswith("/seq/"):
            steps = query.split(",")
            step = steps[min(self.nth(path), len(steps)) - 1]
            code, _, after = step.partition(":")
            body = ("payload %s\n" % path[5:]).encode() if code == "200" else b""
            self.send_response(int(code))
            if after:
                self.send_header("Retry-After", after)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
        elif path.startswith("/reset/"):
            first = self.nth(path) == 1
            start = 0
            ranged = self.headers.get("Range", "")
            if ranged.startswith("bytes=") and self.headers.get("If-Range", '"v1"') == '"v1"':
                start = int(ranged[6:].split("-")[0])
            self.send_response(206 if start else 200)
            self.send_header("ETag", '"v1"')
            self.send_header("Accept-Ranges", "bytes")
            if start:
                self.send_header("Content-Range", "bytes %d-%d/%d" % (start, len(BODY) - 1, len(BODY)))
            self.send_header("Content-Length", str(len(BODY) - start))
            self.end_headers()
            if first:
                self.wfile.write(BODY[:40000])
                self.wfile.flush()
                self.connection.shutdown(socket.SHUT_RDWR)
                self.close_connection = True
                return
            self.wfile.write(BODY[start:])
        elif path.startswith("/disposition/"):
            body = ("payload %s\n" % path[13:]).encode()
            self.send_response(200)
            value = urllib.parse.unquote(query, encoding="latin-1")
            if query == "long":
                value = 'attachment; filename="%s.txt"' % ("n" * 300)
            self.send_header("Content-Disposition", value)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
        elif path.startswith("/stall/"):
            self.send_response(200)
            self.send_header("ETag", '"s1"')
            self.send_header("Content-Length", str(len(BODY)))
            self.end_headers()
            self.wfile.write(BODY[:1000])
            self.wfile.flush()
            time.sleep(30)
            self.close_connection = True
        elif path.startswith("/lying/"):
            mode = path.split("/")[2]
            ranged = self.headers.get("Range", "")
            start = int(ranged[6:].split("-")[0]) if ranged.startswith("bytes=") else 0
            body = VERSION2 if mode == "changed" else VERSION1
            tag = '"v2"' if mode == "changed" else '"v1"'
            if mode == "shortclose" and start:
                # Claims the rest, sends 100 bytes with no length, and closes.
                self.send_response(206)
                self.send_header("ETag", tag)
                self.send_header("Content-Range", "bytes %d-%d/%d" % (start, len(body) - 1, len(body)))
                self.send_header("Connection", "close")
                self.end_headers()
                self.wfile.write(body[start:start + 100])
                self.close_connection = True
                return
            if start:
                end = start + 999 if mode == "short" else len(body) - 1
                self.send_response(206)
                self.send_header("Content-Range", "bytes %d-%d/%d" % (start, end, len(body)))
                part = body[start:end + 1]
            else:
                self.send_response(200)
                part = body
            if mode != "novalidator" or not start:
                self.send_header("ETag", tag)
            self.send_header("Content-Length", str(len(part)))
            self.end_headers()
            self.wfile.write(part)
        else:
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()


if __name__ == "__main__":
    server = http.server.ThreadingHTTPServer(("127.0.0.1", int(sys.argv[1])), Handler)
    server.daemon_threads = True
    server.serve_forever()
