# The web tests' HTTP server: loopback only, an ephemeral port printed as "ACCEPT 127.0.0.1:<port>",
# plain or TLS (--certificate/--key), at most --requests requests, each recorded as one JSON line
# in --record. Paths choose the answer; see Handler.
import argparse
import gzip
import json
import ssl
import sys
import time
import zlib
from http.server import BaseHTTPRequestHandler, HTTPServer


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *arguments):
        pass

    def read_body(self):
        if "chunked" in self.headers.get("Transfer-Encoding", "").lower():
            body = b""
            pieces = []
            while True:
                size = int(self.rfile.readline().strip(), 16)
                if size == 0:
                    self.rfile.readline()
                    break
                piece = self.rfile.read(size)
                pieces.append(size)
                body += piece
                self.rfile.readline()
            return body, pieces
        length = int(self.headers.get("Content-Length", "0"))
        return (self.rfile.read(length) if length else b""), []

    def answer(self, status, body=b"", headers=(), sized=True):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        if sized:
            self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)
        self.close_connection = True

    def handle_any(self):
        body, pieces = self.read_body()
        record = {"method": self.command, "path": self.path, "headers": [[n, v] for n, v in self.headers.items()],
                  "body": body.decode("latin-1"), "pieces": pieces}
        with open(self.server.record, "a") as out:
            out.write(json.dumps(record) + "\n")
        path = self.path.split("?")[0]
        parts = path.strip("/").split("/")
        # A redirect answers at any depth, so that relative targets can climb.
        if parts[-1] == "redirect-relative":
            parts = ["redirect-relative"]
        if parts[0] == "body":
            size = int(parts[1])
            self.answer(200, bytes((i * 7) & 255 for i in range(size)), [("Content-Type", "application/octet-stream"), ("X-Test", "one")])
        elif parts[0] == "echo":
            self.answer(200, body, [("Content-Type", "text/plain")])
        elif parts[0] == "status":
            self.answer(int(parts[1]), b"" if parts[1] in ("204", "304") else b"status body", sized=parts[1] not in ("204", "304"))
        elif parts[0] == "redirect-relative":
            self.answer(302, b"moved", [("Location", "../target/page?x=1")])
        elif parts[0] == "redirect" and len(parts) == 3:
            # "/redirect/<status>/<n>": n hops of that status, then "/echo".
            status, left = int(parts[1]), int(parts[2])
            target = "/redirect/%d/%d" % (status, left - 1) if left > 1 else "/echo"
            self.answer(status, b"moved body", [("Location", target)])
        elif parts[0] == "redirect-without-location":
            self.answer(302, b"moved")
        elif parts[0] == "redirect-to":
            # The target is the query, as written.
            self.answer(302, b"moved", [("Location", self.path.split("?", 1)[1])])
        elif parts[0] == "redirect-absolute":
            self.answer(301, b"moved", [("Location", "http://127.0.0.1:%d/target" % self.server.server_port)])
        elif parts[0] == "chunked":
            self.send_response(200)
            self.send_header("Transfer-Encoding", "chunked")
            self.send_header("Connection", "close")
            self.end_headers()
            for piece in (b"first ", b"second ", b"third"):
                self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
                self.wfile.flush()
            self.wfile.write(b"0\r\n\r\n")
            self.close_connection = True
        elif parts[0] == "unsized":
            self.answer(200, b"until the end", sized=False)
        elif parts[0] == "slow":
            time.sleep(float(parts[1]))
            self.answer(200, b"late")
        elif parts[0] == "auth":
            expected = "Basic " + __import__("base64").b64encode(b"user:secret").decode()
            if self.headers.get("Authorization") == expected:
                self.answer(200, b"welcome")
            else:
                self.answer(401, b"who are you", [("WWW-Authenticate", 'Basic realm="test"')])
        elif parts[0] == "gzip":
            self.answer(200, gzip.compress(b"zipped text " * 20), [("Content-Encoding", "gzip")])
        elif parts[0] == "deflate":
            self.answer(200, zlib.compress(b"deflated text " * 20), [("Content-Encoding", "deflate")])
        elif parts[0] == "coded":
            self.answer(200, b"\x00\x01", [("Content-Encoding", "br")])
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
    parser.add_argument("--certificate")
    parser.add_argument("--key")
    arguments = parser.parse_args()
    server = HTTPServer(("127.0.0.1", 0), Handler)
    server.record = arguments.record
    if arguments.certificate:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(arguments.certificate, arguments.key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print("ACCEPT 127.0.0.1:%d" % server.server_port, flush=True)
    for _ in range(arguments.requests):
        server.handle_request()


if __name__ == "__main__":
    main()
