#!/usr/bin/env python3
"""Checks the shipped SVG pictures against what the game's rasteriser (nanosvg) draws, and that the
board art written by tools/make-board-art.py is up to date.

Usage: board_art.py <project root>
It also checks that the generic colour block's four symbols are drawn large enough to tell apart
on a small board: each at least 40 % of the tile (a 540-wide window draws a tile 50 px wide).
nanosvg silently skips text, filters, masks, clip paths, patterns, <use>, CSS and embedded
images, so a picture using one of them loses part of itself in the game without any error. It
also reads the ends of a bounding-box gradient without a percent sign as pixels, and a gradient must come before the
shapes that use it. Python's XML parser reads the files, not the game's loader.
"""
import filecmp
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

SVG = "{http://www.w3.org/2000/svg}"
SKIPPED = {"text", "tspan", "textPath", "filter", "mask", "clipPath", "pattern", "use", "style", "image",
           "foreignObject", "symbol", "marker"}
SKIPPED_ATTRS = {"class", "style", "filter", "mask", "clip-path"}
URL = re.compile(r"url\(#([^)]+)\)")


def problems(path):
    out = []
    root = ET.parse(path).getroot()
    defined = set()
    for el in root.iter():
        tag = el.tag.replace(SVG, "")
        if tag in SKIPPED:
            out.append(f"<{tag}> is not drawn")
        for a in SKIPPED_ATTRS & set(el.attrib):
            out.append(f'<{tag} {a}=...> is ignored')
        if tag in ("linearGradient", "radialGradient"):
            defined.add(el.get("id"))
            for a in ("x1", "y1", "x2", "y2", "cx", "cy", "r") if el.get("gradientUnits") != "userSpaceOnUse" else ():
                v = el.get(a)
                if v is not None and not v.endswith("%"):
                    out.append(f'gradient "{el.get("id")}": {a}="{v}" is read as pixels')
        for v in el.attrib.values():
            for ref in URL.findall(v):
                if ref not in defined:
                    out.append(f'<{tag}> uses "#{ref}" before it is defined')
    return out


SCALED = re.compile(r"scale\(([\d.]+)\)")


def small_colour_symbols(path):
    # Each symbol is a 100 x 100 glyph scaled into the tile's 100 x 100 box.
    scales = [float(s) for s in SCALED.findall(open(path).read())]
    if len(scales) != 4:
        return [f"{len(scales)} scaled symbols, not four"]
    return [f"a symbol drawn at {s:.0%} of the tile" for s in scales if s < 0.4]


def main(root):
    failures = 0
    for skin in ("Skin0", "Skin1"):
        path = os.path.join(root, "assets", "Sprites", "Items", skin, "Color.svg")
        for p in small_colour_symbols(path):
            print(f"{os.path.relpath(path, root)}: {p}")
            failures += 1
    sprites = os.path.join(root, "assets", "Sprites")
    for folder, _, files in os.walk(sprites):
        for name in sorted(files):
            if name.endswith(".svg"):
                path = os.path.join(folder, name)
                for p in problems(path):
                    print(f"{os.path.relpath(path, root)}: {p}")
                    failures += 1
    with tempfile.TemporaryDirectory() as out:
        subprocess.run([sys.executable, os.path.join(root, "tools", "make-board-art.py"), "--out", out], check=True)
        for folder, _, files in os.walk(out):
            for name in files:
                fresh = os.path.join(folder, name)
                rel = os.path.relpath(fresh, out)
                shipped = os.path.join(sprites, rel)
                if not os.path.exists(shipped) or not filecmp.cmp(fresh, shipped, shallow=False):
                    print(f"assets/Sprites/{rel} is stale: rerun tools/make-board-art.py")
                    failures += 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
