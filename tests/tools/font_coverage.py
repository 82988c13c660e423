#!/usr/bin/python3
"""Fails when a text of the language table has a character a shipped font has no glyph for.

Usage: font_coverage.py <language.csv> <font>...
Each miss is named by table line, row id, language column and character. Python's csv module
reads the table and fontTools reads each font's character map, so neither the game's table
reader nor its font code is trusted here.
"""
import csv
import os
import sys

from fontTools.ttLib import TTFont


def main(table, fonts):
    cmaps = {}
    for path in fonts:
        cmap = TTFont(path, lazy=True).getBestCmap()
        if not cmap:
            sys.exit(f"{path}: no Unicode character map")
        cmaps[os.path.basename(path)] = cmap

    misses = []
    rows = 0
    with open(table, encoding="utf-8-sig", newline="") as f:
        reader = csv.reader(f)
        header = next(reader)
        languages = [i for i, name in enumerate(header) if name.startswith("c_")]
        if not languages:
            sys.exit(f"{table}: no language columns (c_…) in the header")
        for row in reader:
            rows += 1
            for col in languages:
                cell = row[col] if col < len(row) else ""
                for ch in dict.fromkeys(cell):  # each character once, in order
                    if ch in "\r\n":
                        continue
                    for name, cmap in cmaps.items():
                        if ord(ch) not in cmap:
                            misses.append(f"{table}:{reader.line_num}: row {row[0]!r}, {header[col]}: "
                                          f"{ch!r} (U+{ord(ch):04X}) is not in {name}")
    if rows == 0:
        sys.exit(f"{table}: no rows")
    for line in misses:
        print(line)
    if misses:
        print(f"{len(misses)} missing glyph(s); add the characters with `make font`")
        return 1
    print(f"{rows} rows of {table} covered by {', '.join(cmaps)}")
    return 0


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2:]))
