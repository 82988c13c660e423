#!/usr/bin/env python3
"""Writes the board art of both skins as SVG: items, board backgrounds, the placement shade, the
wooden backdrop of skin 1, the hammer, the coin and the particle sprites.

Run from the project root: tools/make-board-art.py [--out DIR] (default: assets/Sprites). The
files are committed; edit this script and rerun it rather than editing them by hand (a test
fails when they are stale).

Skin 0, "night": glossy neon tiles on the navy board of the window art.
Skin 1, "wood": painted wooden tiles on a light maple board over a walnut table.

Every item is told apart by its shape, not only its colour (star, magnet, bomb, a glyph per
colour block; ice shows a double rim when whole and cracks when one layer is left), so the board
reads in greyscale. The renderer is nanosvg: no text, filters, masks, CSS or <use>; gradients are
declared before use with their ends in percent.
"""
import argparse
import math
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "Sprites")
# Every file this script writes, relative to ROOT without ".svg".
WRITTEN = []

# Tile colours per skin: (light top, dark bottom, rim light, edge dark).
TILES = {
    0: {
        "Normal": ("#5fd0ff", "#2a7df0", "#c9f2ff", "#10307a"),
        "ColorRed": ("#ff7a8e", "#e0304f", "#ffd3da", "#6e0f22"),
        "ColorGreen": ("#7cf59a", "#23b556", "#d6ffe0", "#0b5a27"),
        "ColorOrange": ("#ffc15a", "#ff8a1e", "#ffe9c2", "#7a3a00"),
        "ColorPurple": ("#cf8dff", "#8a43f0", "#f0dcff", "#3b137a"),
        "Color": ("#ffffff", "#cfd6ee", "#ffffff", "#4a5578"),
    },
    1: {
        "Normal": ("#ef8a4f", "#c9572a", "#ffc9a0", "#6a2a10"),
        "ColorRed": ("#e0485a", "#ad2438", "#ffb3bd", "#560d19"),
        "ColorGreen": ("#7cc255", "#4b8f2e", "#d3f0b8", "#23460f"),
        "ColorOrange": ("#ffd15c", "#f0a21e", "#fff0bf", "#7a4a00"),
        "ColorPurple": ("#a86fd6", "#7440a8", "#e6cdf7", "#341455"),
        "Color": ("#fff8ea", "#e8d9bc", "#ffffff", "#6b4a2a"),
    },
}


def write(rel, body, w=100, h=100):
    WRITTEN.append(rel)
    path = os.path.join(ROOT, rel + ".svg")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="0 0 {w} {h}">{body}</svg>\n')


def grad(gid, top, bottom, vertical=True):
    x2, y2 = ("0%", "100%") if vertical else ("100%", "100%")
    return (f'<linearGradient id="{gid}" x1="0%" y1="0%" x2="{x2}" y2="{y2}"><stop offset="0" stop-color="{top}"/>'
            f'<stop offset="1" stop-color="{bottom}"/></linearGradient>')


def tile(skin, colours, gid):
    top, bottom, rim, edge = colours
    if skin == 0:
        # A lit glass tile: a faint halo, the body, a bright inner tube and a gloss band.
        return (f'<defs>{grad(gid, top, bottom)}</defs>'
                f'<rect x="0" y="0" width="100" height="100" rx="20" fill="{top}" opacity="0.22"/>'
                f'<rect x="4" y="4" width="92" height="92" rx="16" fill="url(#{gid})"/>'
                f'<rect x="11" y="11" width="78" height="78" rx="11" fill="none" stroke="{rim}" stroke-opacity="0.55" stroke-width="3"/>'
                '<rect x="13" y="12" width="74" height="22" rx="10" fill="#ffffff" opacity="0.28"/>'
                f'<rect x="4" y="4" width="92" height="92" rx="16" fill="none" stroke="{edge}" stroke-opacity="0.6" stroke-width="3"/>')
    # A painted wooden tile: a bevel lit from the top left, a flat face with a little grain.
    return (f'<defs>{grad(gid, top, bottom)}</defs>'
            '<rect x="4" y="7" width="92" height="92" rx="12" fill="#3a200e" opacity="0.35"/>'
            f'<rect x="3" y="3" width="94" height="94" rx="12" fill="url(#{gid})"/>'
            f'<path d="M3 15 A12 12 0 0 1 15 3 H85 A12 12 0 0 1 97 15 L86 20 H14 Z" fill="{rim}" opacity="0.45"/>'
            f'<path d="M3 15 L14 20 V80 L3 85 Z" fill="{rim}" opacity="0.25"/>'
            f'<path d="M97 15 L86 20 V80 L97 85 Z" fill="{edge}" opacity="0.22"/>'
            f'<path d="M3 85 L14 80 H86 L97 85 A12 12 0 0 1 85 97 H15 A12 12 0 0 1 3 85 Z" fill="{edge}" opacity="0.35"/>'
            f'<path d="M20 34 C40 30 60 38 80 33 M20 52 C38 56 62 48 80 54 M20 70 C42 66 58 74 80 69" fill="none" '
            f'stroke="{edge}" stroke-opacity="0.13" stroke-width="2"/>'
            f'<rect x="3" y="3" width="94" height="94" rx="12" fill="none" stroke="{edge}" stroke-opacity="0.55" stroke-width="2.5"/>')


def star_path(cx, cy, ro, ri, points=5, rot=-90):
    pts = []
    for i in range(points * 2):
        r = ro if i % 2 == 0 else ri
        a = math.radians(rot + i * 180 / points)
        pts.append(f"{cx + r * math.cos(a):.1f},{cy + r * math.sin(a):.1f}")
    return " ".join(pts)


def twinkle(cx, cy, r, fill="#ffffff", opacity=1.0):
    return f'<polygon points="{star_path(cx, cy, r, r * 0.22, 4, -90)}" fill="{fill}" opacity="{opacity}"/>'


def star():
    return (f'<polygon points="{star_path(50, 54, 34, 15)}" fill="#3a2600" opacity="0.35" transform="translate(0 3)"/>'
            f'<polygon points="{star_path(50, 53, 34, 15)}" fill="#ffd23f" stroke="#8a5a00" stroke-width="4" stroke-linejoin="round"/>'
            f'<polygon points="{star_path(50, 53, 22, 9.5)}" fill="#fff1a0" opacity="0.8"/>'
            + twinkle(82, 18, 10) + twinkle(17, 80, 7))


def magnet():
    # A horseshoe opening upwards, with bright pole tips.
    return ('<path d="M24 20 v34 a26 26 0 0 0 52 0 v-34 h-17 v34 a9 9 0 0 1 -18 0 v-34 z" fill="#3a0a10" opacity="0.35" transform="translate(0 3)"/>'
            '<path d="M24 20 v34 a26 26 0 0 0 52 0 v-34 h-17 v34 a9 9 0 0 1 -18 0 v-34 z" fill="#e8323c" stroke="#4a0a10" stroke-width="4" stroke-linejoin="round"/>'
            '<path d="M29 44 v10 a21 21 0 0 0 11 18" fill="none" stroke="#ff9a9a" stroke-width="4" stroke-linecap="round" opacity="0.8"/>'
            '<rect x="24" y="20" width="17" height="13" fill="#eef2f8" stroke="#4a0a10" stroke-width="4" stroke-linejoin="round"/>'
            '<rect x="59" y="20" width="17" height="13" fill="#eef2f8" stroke="#4a0a10" stroke-width="4" stroke-linejoin="round"/>')


def bomb():
    # A large dark body: the countdown the game draws at its centre (48, 59) stays on it, two
    # digits included. Its gloss is a thin arc on the rim, clear of the digits.
    return ('<circle cx="48" cy="59" r="33" fill="#05060c" opacity="0.3" transform="translate(0 3)"/>'
            '<rect x="54" y="15" width="16" height="13" rx="3" fill="#4b5166" stroke="#0b0d16" stroke-width="3" transform="rotate(40 62 22)"/>'
            '<circle cx="48" cy="59" r="33" fill="#23263a" stroke="#05060c" stroke-width="4"/>'
            '<path d="M20.4 54.1 A28 28 0 0 1 34 34.8" stroke="#ffffff" stroke-opacity="0.45" stroke-width="5" fill="none" stroke-linecap="round"/>'
            '<path d="M66 17 q6 -12 18 -8" stroke="#c99a5b" stroke-width="5" fill="none" stroke-linecap="round"/>'
            + f'<polygon points="{star_path(84, 12, 11, 4, 6)}" fill="#ffb020"/>'
            + f'<polygon points="{star_path(84, 12, 6, 2.5, 6)}" fill="#fff6c0"/>')


GLYPHS = {
    # White glyphs with a dark copy below: each colour block has its own shape.
    "ColorRed": '<path d="M50 78 C30 62 20 52 20 40 C20 30 28 23 37 23 C43 23 48 27 50 32 C52 27 57 23 63 23 C72 23 80 30 80 40 C80 52 70 62 50 78 Z"/>',
    "ColorGreen": '<path d="M50 20 L80 74 L20 74 Z" stroke-linejoin="round"/>',
    "ColorOrange": '<path d="M50 16 L82 50 L50 84 L18 50 Z"/>',
    "ColorPurple": '<path d="M58 18 A32 32 0 1 0 82 62 A26 26 0 1 1 58 18 Z"/>',
}


def glyph(name, fill="#ffffff", shadow="#000000"):
    g = GLYPHS[name]
    return (f'<g fill="{shadow}" opacity="0.35" transform="translate(0 4)">{g}</g>'
            f'<g fill="{fill}" stroke="{shadow}" stroke-opacity="0.45" stroke-width="3">{g}</g>')


def colour_any(skin):
    # The generic colour block: the four glyphs in their colours on a pearl tile, each as large as a
    # quarter of the tile allows, so they read on a small board.
    out = ""
    spots = {"ColorRed": (29, 29), "ColorGreen": (71, 29), "ColorOrange": (29, 71), "ColorPurple": (71, 71)}
    for name, (x, y) in spots.items():
        col = TILES[skin][name][1]
        out += (f'<g transform="translate({x - 22} {y - 22}) scale(0.44)"><g fill="{col}" stroke="#1a1020" '
                f'stroke-opacity="0.7" stroke-width="7" stroke-linejoin="round">{GLYPHS[name]}</g></g>')
    return out


def ice(layers):
    if layers == 2:
        # Whole: thick frost, a double rim and glints, no cracks.
        return ('<rect x="3" y="3" width="94" height="94" rx="15" fill="#d6f2ff" opacity="0.58"/>'
                '<rect x="3" y="3" width="94" height="94" rx="15" fill="none" stroke="#ffffff" stroke-width="5"/>'
                '<rect x="13" y="13" width="74" height="74" rx="9" fill="#eefaff" opacity="0.25" stroke="#ffffff" stroke-width="4"/>'
                '<rect x="3" y="3" width="94" height="94" rx="15" fill="none" stroke="#3d7fa8" stroke-opacity="0.7" stroke-width="1.5"/>'
                '<path d="M22 40 L40 22 M22 56 L56 22" stroke="#ffffff" stroke-width="5" stroke-linecap="round" opacity="0.85"/>'
                '<path d="M62 80 L80 62" stroke="#ffffff" stroke-width="4" stroke-linecap="round" opacity="0.7"/>')
    # One layer left: thin frost with a cracked star across it.
    crack = "M50 52 L30 16 M50 52 L84 28 M50 52 L78 88 M50 52 L14 70 M50 52 L52 92 M38 30 L26 34 M70 38 L76 52 M30 62 L28 80 M66 74 L82 72"
    return ('<rect x="3" y="3" width="94" height="94" rx="15" fill="#cdeeff" opacity="0.4"/>'
            '<rect x="3" y="3" width="94" height="94" rx="15" fill="none" stroke="#ffffff" stroke-width="4" opacity="0.9"/>'
            f'<path d="{crack}" fill="none" stroke="#1d4a6b" stroke-width="5" stroke-linecap="round" stroke-linejoin="round" opacity="0.75"/>'
            f'<path d="{crack}" fill="none" stroke="#ffffff" stroke-width="2" stroke-linecap="round" stroke-linejoin="round" transform="translate(-1.5 -1.5)"/>')


def items(skin):
    out = {}
    t = TILES[skin]
    marks = {"Normal": "", "Star": star(), "Magnet": magnet(), "Boom": bomb()}
    for base, mark in marks.items():
        body = tile(skin, t["Normal"], f"t{skin}{base}") + mark
        out[base] = body
        out[base + "Ice"] = body + ice(1)
        out[base + "Ice2"] = body + ice(2)
    for name in ("ColorRed", "ColorGreen", "ColorOrange", "ColorPurple"):
        out[name] = tile(skin, t[name], f"t{skin}{name}") + glyph(name, shadow=t[name][3])
    out["Color"] = tile(skin, t["Color"], f"t{skin}Color") + colour_any(skin)
    return out


def board(size, skin):
    pitch, cell, pad = 110, 100, 30
    w = size * pitch - 10 + 2 * pad
    if skin == 0:
        body = (f'<defs>{grad("plate", "#1b2550", "#121a3a")}</defs>'
                f'<rect x="0" y="0" width="{w}" height="{w}" rx="36" fill="url(#plate)"/>'
                f'<rect x="6" y="6" width="{w - 12}" height="{w - 12}" rx="31" fill="none" stroke="#4fb8ff" stroke-opacity="0.18" stroke-width="10"/>'
                f'<rect x="8" y="8" width="{w - 16}" height="{w - 16}" rx="29" fill="none" stroke="#7fd6ff" stroke-opacity="0.75" stroke-width="3"/>')
    else:
        body = (f'<defs>{grad("frame", "#8a5632", "#5a341b")}{grad("tray", "#d8b177", "#c49a5e")}</defs>'
                f'<rect x="0" y="6" width="{w}" height="{w - 6}" rx="36" fill="#2a1507" opacity="0.45"/>'
                f'<rect x="0" y="0" width="{w}" height="{w - 6}" rx="36" fill="url(#frame)"/>'
                f'<rect x="4" y="4" width="{w - 8}" height="{w - 14}" rx="32" fill="none" stroke="#c08552" stroke-opacity="0.6" stroke-width="3"/>'
                f'<rect x="18" y="18" width="{w - 36}" height="{w - 36}" rx="22" fill="url(#tray)"/>'
                f'<rect x="18" y="18" width="{w - 36}" height="{w - 36}" rx="22" fill="none" stroke="#4a2a12" stroke-opacity="0.55" stroke-width="3"/>')
    for r in range(size):
        for c in range(size):
            x, y = pad + c * pitch, pad + r * pitch
            alt = size == 9 and ((r // 3) + (c // 3)) % 2 == 1
            if skin == 0:
                fill = "#24336a" if alt else "#1b2754"
                body += (f'<rect x="{x}" y="{y}" width="{cell}" height="{cell}" rx="12" fill="{fill}"/>'
                         f'<rect x="{x + 1.5}" y="{y + 1.5}" width="{cell - 3}" height="{cell - 3}" rx="11" fill="none" stroke="#3e57a6" stroke-opacity="0.7" stroke-width="2"/>')
            else:
                fill = "#e4c48e" if alt else "#f1dcb2"
                body += (f'<rect x="{x}" y="{y}" width="{cell}" height="{cell}" rx="10" fill="{fill}"/>'
                         f'<path d="M{x} {y + 12} a10 10 0 0 1 10 -10 h{cell - 20} a10 10 0 0 1 10 10 v-2 a10 10 0 0 0 -10 -10 h-{cell - 20} a10 10 0 0 0 -10 10 z" fill="#7a4a22" opacity="0.3"/>'
                         f'<rect x="{x}" y="{y}" width="{cell}" height="{cell}" rx="10" fill="none" stroke="#a8794a" stroke-opacity="0.55" stroke-width="2"/>')
    write(f"Board/Board{size}{size}_{skin}", body, w, w)


def wood_backdrop():
    w, h, plank = 1080, 1920, 216
    body = f'<defs>{grad("table", "#7b4c2b", "#4d2c16")}</defs><rect width="{w}" height="{h}" fill="url(#table)"/>'
    for i in range(w // plank):
        x = i * plank
        shade = ("#ffffff", 0.04) if i % 2 == 0 else ("#000000", 0.06)
        body += f'<rect x="{x}" y="0" width="{plank}" height="{h}" fill="{shade[0]}" opacity="{shade[1]}"/>'
        for k in range(5):
            gx = x + 30 + k * 38
            wobble = 10 + (i * 7 + k * 5) % 14
            body += (f'<path d="M{gx} 0 C{gx + wobble} 480 {gx - wobble} 960 {gx} 1440 S{gx + wobble} 1800 {gx} {h}" fill="none" '
                     f'stroke="#2a1406" stroke-opacity="0.12" stroke-width="3"/>')
        # A knot on some planks, a seam between all.
        if i % 2 == 1:
            ky = 420 + i * 260
            body += (f'<ellipse cx="{x + 108}" cy="{ky}" rx="26" ry="12" fill="none" stroke="#2a1406" stroke-opacity="0.18" stroke-width="4"/>'
                     f'<ellipse cx="{x + 108}" cy="{ky}" rx="10" ry="5" fill="#2a1406" opacity="0.2"/>')
        body += (f'<rect x="{x}" y="0" width="5" height="{h}" fill="#24110a" opacity="0.45"/>'
                 f'<rect x="{x + 5}" y="0" width="2" height="{h}" fill="#c08552" opacity="0.25"/>')
    # A soft vignette: darker at the top and bottom.
    body += (f'<defs><linearGradient id="vig" x1="0%" y1="0%" x2="0%" y2="100%"><stop offset="0" stop-color="#1a0c04" stop-opacity="0.45"/>'
             '<stop offset="0.3" stop-color="#1a0c04" stop-opacity="0"/><stop offset="0.75" stop-color="#1a0c04" stop-opacity="0"/>'
             f'<stop offset="1" stop-color="#1a0c04" stop-opacity="0.5"/></linearGradient></defs><rect width="{w}" height="{h}" fill="url(#vig)"/>')
    write("Board/Background", body, w, h)


def coin():
    dollar = "M63 37 C60 31 54 29 49 29 C41 29 36 34 36 40 C36 54 64 47 64 61 C64 68 57 72 50 72 C43 72 37 69 35 63"
    return ('<circle cx="50" cy="53" r="45" fill="#5a3a00" opacity="0.3"/>'
            f'<defs>{grad("coin", "#ffe47e", "#f0a81e")}</defs>'
            '<circle cx="50" cy="50" r="45" fill="url(#coin)" stroke="#9a6a06" stroke-width="5"/>'
            '<circle cx="50" cy="50" r="34" fill="none" stroke="#c88a10" stroke-width="4"/>'
            '<circle cx="50" cy="50" r="31" fill="none" stroke="#fff4b8" stroke-width="2.5" opacity="0.8"/>'
            '<path d="M50 20 V80" stroke="#a06a00" stroke-width="7" stroke-linecap="round"/>'
            f'<path d="{dollar}" fill="none" stroke="#a06a00" stroke-width="10" stroke-linecap="round" stroke-linejoin="round"/>'
            f'<path d="{dollar}" fill="none" stroke="#fff0a0" stroke-width="3" stroke-linecap="round" transform="translate(-1.5 -1.5)" opacity="0.7"/>'
            '<path d="M22 34 A32 32 0 0 1 40 18" fill="none" stroke="#ffffff" stroke-width="5" stroke-linecap="round" opacity="0.7"/>')


def hammer():
    # A mallet with a steel head and banded wooden grip, leaning to the right.
    return ('<g transform="rotate(-28 50 50)">'
            f'<defs>{grad("grip", "#c98a4a", "#8b5a2b", vertical=False)}{grad("head", "#dfe6f2", "#7f8aa3")}</defs>'
            '<rect x="45" y="38" width="14" height="60" rx="6" fill="url(#grip)" stroke="#4a2a10" stroke-width="3"/>'
            '<rect x="44" y="78" width="16" height="6" rx="2" fill="#e5484d" stroke="#4a2a10" stroke-width="2"/>'
            '<rect x="44" y="88" width="16" height="6" rx="2" fill="#e5484d" stroke="#4a2a10" stroke-width="2"/>'
            '<rect x="14" y="12" width="76" height="32" rx="7" fill="url(#head)" stroke="#2c3347" stroke-width="4"/>'
            '<rect x="10" y="9" width="14" height="38" rx="4" fill="#ffc83d" stroke="#6b4a00" stroke-width="3"/>'
            '<rect x="80" y="9" width="14" height="38" rx="4" fill="#ffc83d" stroke="#6b4a00" stroke-width="3"/>'
            '<rect x="27" y="16" width="50" height="7" rx="3" fill="#ffffff" opacity="0.6"/>'
            '</g>')


def skin_preview(skin):
    # A corner of the skin's board for the skin window's cards.
    filled = {(0, 0), (0, 1), (1, 1), (1, 2), (2, 0), (2, 1), (2, 2)}
    if skin == 0:
        body = ('<rect x="4" y="8" width="192" height="192" rx="24" fill="#070c1f" opacity="0.35"/>'
                '<rect x="4" y="4" width="192" height="192" rx="24" fill="#151e44"/>'
                '<rect x="8" y="8" width="184" height="184" rx="20" fill="none" stroke="#7fd6ff" stroke-opacity="0.75" stroke-width="2"/>')
        empty = '<rect x="0" y="0" width="100" height="100" rx="12" fill="#1b2754" stroke="#3e57a6" stroke-opacity="0.7" stroke-width="3"/>'
    else:
        body = ('<rect x="4" y="8" width="192" height="192" rx="24" fill="#2a1507" opacity="0.45"/>'
                '<rect x="4" y="4" width="192" height="192" rx="24" fill="#7a4a2a"/>'
                '<rect x="10" y="10" width="180" height="180" rx="16" fill="#ecd3a4"/>')
        empty = '<rect x="0" y="0" width="100" height="100" rx="10" fill="#f1dcb2" stroke="#a8794a" stroke-opacity="0.55" stroke-width="3"/>'
    for r in range(3):
        for c in range(3):
            cell = empty
            if (r, c) in filled:
                cell = tile(skin, TILES[skin]["Normal"], f"p{r}{c}") + (star() if (r, c) == (1, 1) else "")
            body += f'<g transform="translate({16 + 58 * c} {16 + 58 * r}) scale(0.52)">{cell}</g>'
    write(f"UI/SkinPreview{skin}", body, 200, 200)


def main():
    global ROOT
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--out", default=ROOT, help="sprite folder to write into")
    ROOT = parser.parse_args().out
    for skin in TILES:
        for name, body in items(skin).items():
            write(f"Items/Skin{skin}/{name}", body)
        for size in (8, 9, 10):
            board(size, skin)
        skin_preview(skin)
    # The landing shade, read on the navy and on the maple board: a dark veil with a white rim.
    write("Board/CellPreview",
          '<rect x="4" y="4" width="92" height="92" rx="14" fill="#0b1230" opacity="0.32"/>'
          '<rect x="6" y="6" width="88" height="88" rx="12" fill="none" stroke="#ffffff" stroke-opacity="0.9" stroke-width="5"/>'
          '<rect x="12" y="12" width="76" height="76" rx="8" fill="#ffffff" opacity="0.16"/>')
    wood_backdrop()
    write("UI/Coin", coin())
    write("UI/Hammer", hammer())
    # Particle sprites are white so each effect tints them.
    write("Effects/Spark", '<defs><radialGradient id="s" cx="50%" cy="50%" r="50%"><stop offset="0" stop-color="#ffffff"/>'
          '<stop offset="0.45" stop-color="#ffffff" stop-opacity="0.85"/><stop offset="1" stop-color="#ffffff" stop-opacity="0"/>'
          '</radialGradient></defs><circle cx="50" cy="50" r="50" fill="url(#s)"/>')
    write("Effects/Twinkle", f'<polygon points="{star_path(50, 50, 48, 9, 4, -90)}" fill="#ffffff"/>'
          '<circle cx="50" cy="50" r="12" fill="#ffffff"/>')
    # Shards keep a blue-grey edge so they show on the light maple board too.
    write("Effects/Shard", '<polygon points="46,4 74,30 62,96 28,70 22,30" fill="#e6f2fa" stroke="#4f7f9f" stroke-width="6" stroke-linejoin="round"/>'
          '<polygon points="46,4 74,30 50,52 22,30" fill="#ffffff"/>')
    write("Effects/Confetti", '<rect x="30" y="12" width="40" height="76" rx="6" fill="#ffffff"/>'
          '<rect x="30" y="12" width="40" height="20" rx="6" fill="#000000" opacity="0.15"/>')
    write("Effects/Chip", '<rect x="18" y="18" width="64" height="64" rx="14" fill="#ffffff"/>')
    # The clear: a cleared tile turns into this bright flash while it shrinks.
    write("Effects/ClearFlash",
          '<rect x="0" y="0" width="100" height="100" rx="20" fill="#fff6d6" opacity="0.45"/>'
          '<rect x="5" y="5" width="90" height="90" rx="15" fill="#ffffff"/>'
          '<rect x="5" y="5" width="90" height="90" rx="15" fill="none" stroke="#ffd23f" stroke-width="5"/>'
          + twinkle(50, 50, 30, "#ffe47e", 0.9))


if __name__ == "__main__":
    main()
