#!/usr/bin/env python3
"""Serves a folder on 127.0.0.1 with the content types a browser needs for the page.

    serve_web.py FOLDER PORT      (PORT 0: any free port)

Prints "serving FOLDER at http://127.0.0.1:PORT/" once it listens, then one line per request
on stderr. Standard-library Python only.
"""
import functools
import http.server
import sys

TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".wasm": "application/wasm",
    ".data": "application/octet-stream",
    ".json": "application/json",
    ".png": "image/png",
    ".ttf": "font/ttf",
    ".wav": "audio/wav",
}


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, **TYPES}

    def end_headers(self):
        # A rebuilt page must never meet an old .wasm from the browser's cache.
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
        return super().send_head()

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
