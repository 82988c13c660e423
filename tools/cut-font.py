#!/usr/bin/python3
"""Cuts the game's fonts from Noto Sans CJK SC down to the glyphs its texts can use.

Run from the project root with `make font` (or tools/cut-font.py). It re-reads the language table,
so run it again whenever the table gains a character. The glyph set is every character of the
table plus a fixed stock (ASCII, Latin-1, basic Cyrillic, common UI and CJK punctuation) so that
most new rows need no recut. The same inputs give byte-identical files: the committed fonts only
change when the glyph set does.

Needs Debian's fonts-noto-cjk and python3-fonttools (hence /usr/bin/python3: fontTools is
installed for Debian's own interpreter).
"""
import argparse
import csv
import os
import sys

from fontTools import subset
from fontTools.ttLib import TTCollection

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
NOTO = "/usr/share/fonts/opentype/noto"
FAMILY = "Noto Sans CJK SC"
WEIGHTS = ("Regular", "Bold")

# Characters kept whether or not the table uses them yet (inclusive ranges).
STOCK = [
    (0x0020, 0x007E),  # printable ASCII
    (0x00A0, 0x00FF),  # Latin-1 Supplement: Portuguese letters, « » × ¥ ° ª º
    (0x0400, 0x045F),  # basic Cyrillic
    (0x2010, 0x2027),  # dashes, quotes, bullet, ellipsis
    (0x2030, 0x2030),  # ‰
    (0x2039, 0x203A),  # ‹ ›
    (0x20AC, 0x20AC),  # €
    (0x20BD, 0x20BD),  # ₽
    (0x2116, 0x2116),  # №
    (0x2122, 0x2122),  # ™
    (0x2190, 0x2193),  # arrows
    (0x3000, 0x3003),  # ideographic space, 、 。 〃
    (0x3008, 0x3011),  # 〈〉《》「」『』【】
    (0x3014, 0x3015),  # 〔〕
    (0x301C, 0x301C),  # 〜
    (0x30FB, 0x30FB),  # ・
    (0xFF01, 0xFF0F),  # full-width ！＂＃…／
    (0xFF10, 0xFF19),  # full-width digits
    (0xFF1A, 0xFF20),  # full-width ：；＜＝＞？＠
    (0xFF3B, 0xFF40),  # full-width ［＼］＾＿｀
    (0xFF5B, 0xFF5E),  # full-width ｛｜｝～
    (0xFFE5, 0xFFE5),  # ￥
    (0xFFFD, 0xFFFD),  # replacement character
]


def table_characters(path):
    chars = set()
    with open(path, encoding="utf-8-sig", newline="") as f:
        for row in csv.reader(f):
            for cell in row:
                chars.update(cell)
    return {ord(c) for c in chars if c not in "\r\n"}


def find_face(collection_path):
    collection = TTCollection(collection_path, lazy=True)
    for index, font in enumerate(collection.fonts):
        # Typographic family (16) where given, else the legacy family (1).
        name = font["name"].getDebugName(16) or font["name"].getDebugName(1)
        if name == FAMILY:
            return index
    sys.exit(f"cut-font: no face named {FAMILY!r} in {collection_path}")


def cut(source, index, codepoints):
    options = subset.Options()
    options.layout_features = subset.Options().layout_features  # HarfBuzz's defaults: kern, mark, locl…
    options.name_IDs = ["*"]  # keep the copyright, licence and trademark notices
    options.name_languages = ["*"]
    options.notdef_outline = True
    options.font_number = index
    font = subset.load_font(source, options, lazy=False, dontLoadGlyphNames=False)
    # The head table's modified date would change on every cut.
    font.recalcTimestamp = False
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=codepoints)
    subsetter.subset(font)
    return font


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--table", default=os.path.join(ROOT, "assets", "tables", "language.csv"))
    parser.add_argument("--out", default=os.path.join(ROOT, "assets", "Fonts"))
    parser.add_argument("--source", default=NOTO, help="folder of NotoSansCJK-<weight>.ttc")
    args = parser.parse_args()

    table = table_characters(args.table)
    codepoints = set(table)
    for lo, hi in STOCK:
        codepoints.update(range(lo, hi + 1))

    cuts = []
    for weight in WEIGHTS:
        source = os.path.join(args.source, f"NotoSansCJK-{weight}.ttc")
        if not os.path.exists(source):
            sys.exit(f"cut-font: {source} is missing (Debian package fonts-noto-cjk)")
        font = cut(source, find_face(source), codepoints)
        # Stock characters the face lacks are expected (it has no ₽ nor Serbian Cyrillic); table ones are not.
        table_missing = sorted(cp for cp in table if cp not in font.getBestCmap())
        if table_missing:
            listed = " ".join(f"U+{cp:04X} {chr(cp)}" for cp in table_missing)
            sys.exit(f"cut-font: {FAMILY} {weight} has no glyph for {listed}; nothing written")
        cuts.append((weight, font))

    for weight, font in cuts:
        out_path = os.path.join(args.out, f"NotoSansCJKsc-{weight}.otf")
        have = len(font.getBestCmap())
        font.save(out_path)
        font.close()
        print(f"{os.path.relpath(out_path)}: {have} characters"
              f" ({len(codepoints) - have} of the stock not in the face), {os.path.getsize(out_path)} bytes")


if __name__ == "__main__":
    main()
