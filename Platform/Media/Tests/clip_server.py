#!/usr/bin/env python3
"""Serves the files of the folder named by its argument over http on an ephemeral loopback port, with byte
ranges, for the media tests' clips opened by http. Prints "ACCEPT 127.0.0.1:<port>" once it
listens and serves until it is killed."""
import http.server
import os
import sys


class ClipHandler(http.server.BaseHTTPRequestHandler):
    folder = "."

    def do_GET(self):
        path = os.path.join(ClipHandler.folder, os.path.basename(self.path.split("?", 1)[0]))
        if not os.path.isfile(path):
            self.send_error(404)
            return
        with open(path, "rb") as clip:
            data = clip.read()
        start, end = 0, len(data) - 1
        ranged = self.headers.get("Range", "")
        if ranged.startswith("bytes="):
            first, _, last = ranged[6:].partition("-")
            start = int(first) if first else 0
            end = min(int(last), end) if last else end
        if start > end:
            self.send_response(416)
            self.send_header("Content-Range", "bytes */%d" % len(data))
            self.end_headers()
            return
        self.send_response(206 if ranged else 200)
        self.send_header("Content-Type", "video/x-matroska")
        self.send_header("Accept-Ranges", "bytes")
        self.send_header("Content-Length", str(end - start + 1))
        if ranged:
            self.send_header("Content-Range", "bytes %d-%d/%d" % (start, end, len(data)))
        self.end_headers()
        try:
            self.wfile.write(data[start:end + 1])
        except (BrokenPipeError, ConnectionResetError):
            pass

    def log_message(self, *args):
        pass


def main():
    ClipHandler.folder = sys.argv[1]
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), ClipHandler)
    print("ACCEPT 127.0.0.1:%d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
