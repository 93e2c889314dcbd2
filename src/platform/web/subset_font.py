#!/usr/bin/env python3
"""Cuts a font down to the glyphs the game can show: printable ASCII, Latin-1, kana, CJK
punctuation and full-width forms, plus every character in the given source and asset folders
(the Japanese texts). Keeps the page's download small; a player's own name in other kanji shows
as boxes.

    subset_font.py FONT OUT FOLDER...
"""
import pathlib
import sys

from fontTools import subset


def main():
    font, out, *folders = sys.argv[1:]
    chars = set(range(0x20, 0x7F)) | set(range(0xA0, 0x100))
    chars |= set(range(0x3000, 0x3100)) | set(range(0xFF00, 0xFFF0))
    for folder in folders:
        for path in pathlib.Path(folder).rglob("*"):
            if path.suffix in (".cpp", ".h", ".json") and path.is_file():
                chars |= {ord(c) for c in path.read_text(encoding="utf-8", errors="ignore")}
    chars = sorted(c for c in chars if c >= 0x20)
    options = subset.Options()
    options.layout_features = ["*"]
    options.name_IDs = ["*"]
    options.notdef_outline = True
    options.hinting = False
    pathlib.Path(out).parent.mkdir(parents=True, exist_ok=True)
    loaded = subset.load_font(font, options)
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=chars)
    subsetter.subset(loaded)
    subset.save_font(loaded, out, options)


if __name__ == "__main__":
    main()
