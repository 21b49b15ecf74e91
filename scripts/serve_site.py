#!/usr/bin/env python3
"""The site served as a static host serves it: HTTP/1.1 with kept-alive connections, and for a file with
a precompressed copy beside it (NAME.br, NAME.gz) that copy, with its Content-Encoding, to a browser
whose Accept-Encoding takes it. Usage: serve_site.py DIR [--port N] [--bind ADDRESS]; port 0 takes a free
one. The address served is the first line written."""

import argparse
import functools
import http.server
import os

# The copies in the order they are preferred, and the encoding each is sent with.
COPIES = (("br", ".br"), ("gzip", ".gz"))
TYPES = {".js": "text/javascript", ".mjs": "text/javascript", ".wasm": "application/wasm",
         ".json": "application/json", ".mp3": "audio/mpeg", ".data": "application/octet-stream"}


def accepted(header):
    """The content codings a request's Accept-Encoding takes (those not given q=0)."""
    codings = set()
    for part in (header or "").split(","):
        fields = [field.strip() for field in part.split(";")]
        if not fields[0]:
            continue
        weight = 1.0
        for field in fields[1:]:
            if field.startswith("q="):
                try:
                    weight = float(field[2:])
                except ValueError:
                    weight = 0.0
        if weight > 0:
            codings.add(fields[0].lower())
    return codings


class SiteHandler(http.server.SimpleHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map, **TYPES)

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            return super().send_head()  # the folder's index.html, or a redirect to the folder with a slash
        if os.path.isfile(path):
            taken = accepted(self.headers.get("Accept-Encoding"))
            for coding, suffix in COPIES:
                if ("*" in taken or coding in taken) and os.path.isfile(path + suffix):
                    return self.sendCopy(path, path + suffix, coding)
        return super().send_head()

    def sendCopy(self, path, copy, coding):
        stream = open(copy, "rb")
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Encoding", coding)
        self.send_header("Content-Length", str(os.fstat(stream.fileno()).st_size))
        self.send_header("Last-Modified", self.date_time_string(int(os.stat(path).st_mtime)))
        self.send_header("Vary", "Accept-Encoding")
        self.end_headers()
        return stream

    def end_headers(self):
        # Every answer may differ by encoding, the uncompressed ones too, for a cache in between.
        if not any(line.startswith(b"Vary:") for line in getattr(self, "_headers_buffer", [])):
            self.send_header("Vary", "Accept-Encoding")
        super().end_headers()


def main():
    parser = argparse.ArgumentParser(description="Serves the demo's site as a static host does.")
    parser.add_argument("dir")
    parser.add_argument("--port", type=int, default=8000)
    parser.add_argument("--bind", default="127.0.0.1")
    arguments = parser.parse_args()
    handler = functools.partial(SiteHandler, directory=arguments.dir)
    server = http.server.ThreadingHTTPServer((arguments.bind, arguments.port), handler)
    print("http://%s:%d/" % server.server_address[:2], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
