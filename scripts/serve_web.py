#!/usr/bin/env python3
"""Serves a folder on 127.0.0.1 with the content types a browser needs for the page.

    serve_web.py FOLDER PORT      (PORT 0: any free port)

A file with a precompressed copy beside it (NAME.br, NAME.gz, made by the build) is sent as that
copy to a browser that accepts its encoding, with the original's content type; the copies
themselves are never served under their own names. Prints "serving FOLDER at
http://127.0.0.1:PORT/" once it listens, then one line per request on stderr. Standard-library
Python only.
"""
import functools
import http.server
import os
import sys

TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".wasm": "application/wasm",
    ".data": "application/octet-stream",
    ".json": "application/json",
    ".webmanifest": "application/manifest+json",
    ".png": "image/png",
    ".ttf": "font/ttf",
    ".wav": "audio/wav",
}
# Best first: brotli is some 15 % smaller than gzip on the program.
ENCODINGS = [("br", ".br"), ("gzip", ".gz")]


def accepted(header):
    """The encodings an Accept-Encoding header allows (q=0 refuses one)."""
    out = set()
    for part in (header or "").split(","):
        fields = part.strip().split(";")
        name = fields[0].strip().lower()
        q = 1.0
        for f in fields[1:]:
            f = f.strip()
            if f.startswith("q="):
                try:
                    q = float(f[2:])
                except ValueError:
                    q = 0.0
        if name and q > 0:
            out.add(name)
    return out


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, **TYPES}

    def end_headers(self):
        # A rebuilt page must never meet an old .wasm from the browser's cache; the service
        # worker keeps the copies that make the page work offline.
        self.send_header("Cache-Control", "no-cache")
        self.send_header("X-Content-Type-Options", "nosniff")
        super().end_headers()

    def send_head(self):
        # Only the page's own files: not the build folders and caches that sit beside them.
        name = self.path.split("?", 1)[0].split("#", 1)[0]
        if name.count("/") != 1 or name == "/":
            if name != "/":
                self.send_error(404)
                return None
        if name.endswith((".br", ".gz")):
            self.send_error(404)
            return None
        path = self.translate_path(name if name != "/" else "/index.html")
        if os.path.isfile(path):
            allowed = accepted(self.headers.get("Accept-Encoding"))
            for encoding, suffix in ENCODINGS:
                if encoding in allowed and os.path.isfile(path + suffix) and \
                        os.path.getmtime(path + suffix) >= os.path.getmtime(path):
                    return self.send_encoded(path, path + suffix, encoding)
        return super().send_head()

    def send_encoded(self, original, encoded, encoding):
        f = open(encoded, "rb")
        try:
            size = os.fstat(f.fileno()).st_size
            self.send_response(200)
            self.send_header("Content-Type", self.guess_type(original))
            self.send_header("Content-Encoding", encoding)
            self.send_header("Content-Length", str(size))
            self.send_header("Vary", "Accept-Encoding")
            self.end_headers()
            return f
        except BaseException:
            f.close()
            raise

    def list_directory(self, path):
        self.send_error(404)
        return None


def main():
    folder, port = sys.argv[1], int(sys.argv[2])
    handler = functools.partial(Handler, directory=folder)
    with http.server.ThreadingHTTPServer(("127.0.0.1", port), handler) as server:
        print(f"serving {folder} at http://127.0.0.1:{server.server_address[1]}/", flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass


if __name__ == "__main__":
    main()
