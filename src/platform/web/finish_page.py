#!/usr/bin/env python3
"""Makes the built page an installable app: the web app manifest, the service worker with the
hash of every file's content, and each file precompressed (gzip, and brotli where this Python
has it) for hosts that serve them as they are.

    finish_page.py PAGE_FOLDER SW_TEMPLATE

Run after every link of the page, so the worker's table never lags behind what is served. A file
is written only when its content changes: an unchanged build leaves the folder as it was.
Standard-library Python, plus Debian's python3-brotli when it is installed.
"""
import gzip
import hashlib
import json
import os
import sys

# The sky behind the ball on the icon: what the phone shows while the game starts.
THEME = "#66a8e6"
PAGE_FILES = ["index.html", "index.js", "index.wasm", "index.data", "manifest.webmanifest"]
ICONS = [("icon-192.png", 192), ("icon-512.png", 512)]
COMPRESSED = (".html", ".js", ".wasm", ".data", ".webmanifest")


def write_if_changed(path, data):
    try:
        with open(path, "rb") as f:
            if f.read() == data:
                return
    except FileNotFoundError:
        pass
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


def manifest(folder):
    icons = [{"src": name, "sizes": f"{size}x{size}", "type": "image/png", "purpose": "any"}
             for name, size in ICONS if os.path.exists(os.path.join(folder, name))]
    return {
        "name": "Plimbo",
        "short_name": "Plimbo",
        "description": "Tap to fly the winged ball up through the moving obstacles.",
        "start_url": ".",
        "scope": ".",
        "id": ".",
        "display": "fullscreen",
        "orientation": "portrait",
        "theme_color": THEME,
        "background_color": THEME,
        "icons": icons,
    }


def compress(folder, name):
    path = os.path.join(folder, name)
    with open(path, "rb") as f:
        data = f.read()
    copies = {".gz": lambda: gzip.compress(data, compresslevel=9, mtime=0)}  # no name, no time
    try:
        import brotli  # Debian's python3-brotli
        copies[".br"] = lambda: brotli.compress(data, quality=11)
    except ImportError:
        pass
    for suffix, make in copies.items():
        copy = path + suffix
        # A copy no older than its original is current: the server sends no other.
        if os.path.exists(copy) and os.path.getmtime(copy) >= os.path.getmtime(path):
            continue
        write_if_changed(copy, make())
        os.utime(copy)


def main():
    folder, template = sys.argv[1], sys.argv[2]
    write_if_changed(os.path.join(folder, "manifest.webmanifest"),
                     (json.dumps(manifest(folder), indent=2, ensure_ascii=False) + "\n").encode())
    files = {}
    for name in PAGE_FILES + [name for name, _ in ICONS]:
        path = os.path.join(folder, name)
        if not os.path.exists(path):
            if name in PAGE_FILES:
                sys.exit(f"finish_page: error: {path} is missing")
            continue
        with open(path, "rb") as f:
            files[name] = hashlib.sha256(f.read()).hexdigest()[:16]
    with open(template, encoding="utf-8") as f:
        worker = f.read()
    if "/*FILES*/ {}" not in worker:
        sys.exit(f"finish_page: error: {template} has no /*FILES*/ table")
    worker = worker.replace("/*FILES*/ {}", json.dumps(files, indent=2, sort_keys=True))
    write_if_changed(os.path.join(folder, "sw.js"), worker.encode())
    for name in PAGE_FILES + ["sw.js"]:
        if name.endswith(COMPRESSED):
            compress(folder, name)


if __name__ == "__main__":
    main()
