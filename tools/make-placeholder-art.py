#!/usr/bin/env python3
"""Writes the placeholder pictures of the board, the items, the effects and the coin as SVG.

Run from the project root: tools/make-placeholder-art.py. The real art replaces these files
under the same names; the game only needs each picture's name and its natural size.
Gradient ends are written in percent: the SVG rasteriser reads bare numbers as pixels.
"""
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "Sprites")

SKINS = {
    0: {"block": ("#5b8def", "#3d6fd6"), "board": "#1f2a4d", "cell": "#2b3967"},
    1: {"block": ("#f2a65a", "#e07b39"), "board": "#3b2a1f", "cell": "#52392a"},
}
COLORS = {"Color": None, "ColorPurple": "#9b59d0", "ColorGreen": "#4cc76a", "ColorOrange": "#f39c32", "ColorRed": "#e5484d"}


def write(rel, body, w=100, h=100):
    path = os.path.join(ROOT, rel + ".svg")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="0 0 {w} {h}">{body}</svg>\n')


def block(top, bottom, gid):
    return (f'<defs><linearGradient id="{gid}" x1="0%" y1="0%" x2="0%" y2="100%"><stop offset="0" stop-color="{top}"/>'
            f'<stop offset="1" stop-color="{bottom}"/></linearGradient></defs>'
            f'<rect x="3" y="3" width="94" height="94" rx="16" fill="url(#{gid})"/>'
            '<rect x="10" y="9" width="80" height="22" rx="10" fill="#ffffff" opacity="0.22"/>'
            '<rect x="3" y="3" width="94" height="94" rx="16" fill="none" stroke="#000000" stroke-opacity="0.25" stroke-width="3"/>')


def star():
    return ('<polygon points="50,18 59,40 83,41 64,56 71,80 50,66 29,80 36,56 17,41 41,40" fill="#ffd23f" '
            'stroke="#b8860b" stroke-width="3" stroke-linejoin="round"/>')


def magnet():
    return ('<path d="M28 24 v30 a22 22 0 0 0 44 0 v-30 h-14 v30 a8 8 0 0 1 -16 0 v-30 z" fill="#e5484d" '
            'stroke="#7a1f22" stroke-width="3" stroke-linejoin="round"/>'
            '<rect x="28" y="24" width="14" height="10" fill="#dfe6ee"/><rect x="58" y="24" width="14" height="10" fill="#dfe6ee"/>')


def bomb():
    return ('<circle cx="48" cy="56" r="26" fill="#2b2b33" stroke="#000" stroke-width="3"/>'
            '<circle cx="40" cy="47" r="7" fill="#ffffff" opacity="0.35"/>'
            '<path d="M62 34 q8 -12 18 -10" stroke="#8b5a2b" stroke-width="5" fill="none" stroke-linecap="round"/>'
            '<circle cx="81" cy="23" r="6" fill="#ffb020"/>')


def ice(layers):
    body = '<rect x="3" y="3" width="94" height="94" rx="16" fill="#bfe9ff" opacity="0.55" stroke="#e8f8ff" stroke-width="4"/>'
    body += '<path d="M18 30 L40 52 M60 18 L70 40 M30 78 L52 62 M74 70 L86 58" stroke="#ffffff" stroke-width="3" opacity="0.9"/>'
    if layers == 2:
        body += ('<rect x="10" y="10" width="80" height="80" rx="12" fill="#9fdcff" opacity="0.45" stroke="#ffffff" stroke-width="3"/>'
                 '<path d="M22 60 L44 38 M56 84 L80 62" stroke="#ffffff" stroke-width="3"/>')
    return body


def rainbow():
    return ('<circle cx="50" cy="50" r="30" fill="none" stroke="#e5484d" stroke-width="8"/>'
            '<circle cx="50" cy="50" r="20" fill="none" stroke="#f39c32" stroke-width="8"/>'
            '<circle cx="50" cy="50" r="10" fill="#4cc76a"/>')


def items(skin):
    top, bottom = SKINS[skin]["block"]
    base = block(top, bottom, f"g{skin}")
    out = {"Normal": base}
    for name, symbol in (("Star", star()), ("Magnet", magnet()), ("Boom", bomb())):
        out[name] = base + symbol
    out["Normal"] = base
    for name in ("Normal", "Star", "Magnet", "Boom"):
        out[name + "Ice"] = out[name] + ice(1)
        out[name + "Ice2"] = out[name] + ice(2)
    for name, colour in COLORS.items():
        out[name] = block("#ffffff", "#d8d8e0", f"c{skin}{name}") + rainbow() if colour is None else block(colour, colour, f"c{skin}{name}")
    return out


def board(size, skin):
    pitch, cell = 110, 100
    span = size * pitch - 10
    pad = 30
    w = span + 2 * pad
    colours = SKINS[skin]
    body = f'<rect x="0" y="0" width="{w}" height="{w}" rx="36" fill="{colours["board"]}"/>'
    for r in range(size):
        for c in range(size):
            shade = colours["cell"]
            if size == 9 and ((r // 3) + (c // 3)) % 2 == 1:
                shade = "#34457a" if skin == 0 else "#634634"
            body += f'<rect x="{pad + c * pitch}" y="{pad + r * pitch}" width="{cell}" height="{cell}" rx="12" fill="{shade}"/>'
    write(f"Board/Board{size}{size}_{skin}", body, w, w)


def main():
    for skin in SKINS:
        for name, body in items(skin).items():
            write(f"Items/Skin{skin}/{name}", body)
        for size in (8, 9, 10):
            board(size, skin)
    write("Board/CellPreview", '<rect x="3" y="3" width="94" height="94" rx="16" fill="#ffffff" opacity="0.35"/>')
    write("Board/Background", '<defs><linearGradient id="bg" x1="0%" y1="0%" x2="0%" y2="100%"><stop offset="0" stop-color="#26345f"/>'
          '<stop offset="1" stop-color="#121a33"/></linearGradient></defs><rect width="1080" height="1920" fill="url(#bg)"/>', 1080, 1920)
    write("UI/Coin", '<circle cx="50" cy="50" r="44" fill="#ffc83d" stroke="#b8860b" stroke-width="6"/>'
          '<circle cx="50" cy="50" r="30" fill="none" stroke="#fff2a8" stroke-width="5"/>'
          '<text x="50" y="64" font-size="40" font-family="sans-serif" font-weight="bold" text-anchor="middle" fill="#b8860b">$</text>')
    write("UI/Hammer", '<rect x="44" y="40" width="12" height="54" rx="5" fill="#8b5a2b"/>'
          '<rect x="18" y="14" width="64" height="30" rx="8" fill="#8f9bb3" stroke="#4a5568" stroke-width="4"/>')
    write("Effects/Spark", '<circle cx="50" cy="50" r="46" fill="#ffffff"/>')
    write("Effects/Shard", '<polygon points="50,4 96,50 50,96 4,50" fill="#ffffff"/>')


if __name__ == "__main__":
    main()
