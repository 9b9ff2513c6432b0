# The cloud tests' stand-in for the cloud service, on the loopback only: prints
# "ACCEPT 127.0.0.1:<port>", answers at most --requests requests and records each as one JSON line
# in --record (method, path, headers, body).
#   POST /events      answers the next status of the "statuses" file beside the record (one a
#                     line: 200, 404, 503, ... or "drop" to close the connection unanswered),
#                     then 200 once the list is used up.
#   GET  /file/<tag>  answers "content <tag>" with "ETag" "<tag>", or 304 to a matching
#                     "If-None-Match".
#   POST /config      answers a configuration text of the "connect" section with "ETag" "c1", or
#                     304 to a matching "If-None-Match"; a "configuration" file beside the record
#                     replaces both: its first line is the tag, the rest the text.
#   GET  /error       answers 500 with an error page.
#   GET  /cut         announces a body longer than it sends, then closes.
#   GET  /slow/<s>    answers "late" after s seconds.
# --port listens on that port instead of a free one (a later server standing in for the same
# address).
import argparse
import json
import os
import time
from http.server import BaseHTTPRequestHandler, HTTPServer


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *arguments):
        pass

    def answer(self, status, body=b"", headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        if status != 304:
            self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()
        if status != 304:
            self.wfile.write(body)
        self.close_connection = True

    def next_status(self):
        path = os.path.join(os.path.dirname(self.server.record), "statuses")
        try:
            with open(path) as source:
                statuses = [line.strip() for line in source if line.strip()]
        except OSError:
            statuses = []
        index = self.server.events_answered
        self.server.events_answered += 1
        return statuses[index] if index < len(statuses) else "200"

    def configuration(self):
        path = os.path.join(os.path.dirname(self.server.record), "configuration")
        try:
            with open(path, "rb") as source:
                tag, _, text = source.read().partition(b"\n")
                return tag.decode("latin-1"), text
        except OSError:
            return '"c1"', b'{"connect":{"protocol_version":1,"limit_user_tracking":true}}'

    def handle_any(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length) if length else b""
        record = {"method": self.command, "path": self.path, "headers": [[n, v] for n, v in self.headers.items()],
                  "body": body.decode("latin-1")}
        with open(self.server.record, "a") as out:
            out.write(json.dumps(record) + "\n")
        parts = self.path.split("?")[0].strip("/").split("/")
        if parts[0] == "events":
            status = self.next_status()
            if status == "drop":
                self.close_connection = True
                return
            self.answer(int(status), b"")
        elif parts[0] == "file" and len(parts) == 2:
            tag = '"%s"' % parts[1]
            if self.headers.get("If-None-Match") == tag:
                self.answer(304, b"", [("ETag", tag)])
            else:
                self.answer(200, ("content " + parts[1]).encode(), [("ETag", tag)])
        elif parts[0] == "config":
            tag, text = self.configuration()
            if self.headers.get("If-None-Match") == tag:
                self.answer(304, b"", [("ETag", tag)])
            else:
                self.answer(200, text, [("ETag", tag)])
        elif parts[0] == "error":
            self.answer(500, b"<html>internal error</html>")
        elif parts[0] == "slow" and len(parts) == 2:
            time.sleep(float(parts[1]))
            self.answer(200, b"late")
        elif parts[0] == "cut":
            self.send_response(200)
            self.send_header("Content-Length", "100000")
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(b"partial")
            self.wfile.flush()
            self.close_connection = True
        else:
            self.answer(404, b"not found")

    def __getattr__(self, name):
        if name.startswith("do_"):
            return self.handle_any
        raise AttributeError(name)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--record", required=True)
    parser.add_argument("--requests", type=int, default=20)
    parser.add_argument("--port", type=int, default=0)
    arguments = parser.parse_args()
    server = HTTPServer(("127.0.0.1", arguments.port), Handler)
    server.record = arguments.record
    server.events_answered = 0
    print("ACCEPT 127.0.0.1:%d" % server.server_port, flush=True)
    for _ in range(arguments.requests):
        server.handle_request()


if __name__ == "__main__":
    main()
