#!/usr/bin/env python3
"""Compiles the ASCII level and shape sources in tools/levels/ into the game's files.

  chapter-*.txt  -> assets/Data/<n>.json and the rows of assets/tables/LevelData.csv
  tutorials.txt  -> assets/Data/100xx.json (the maps that confine a tutorial's first piece)
  shapes.txt     -> assets/ShapeData/<n>.json and assets/tables/global.csv

Run with no argument to write the files, with --check to only compare them (exit 1 when a
committed file differs from what the sources give, or when a generated file is left over).
Only the standard library is used.

Source format (';' starts a comment line; blank lines are ignored):

  legend C Name        the character C stands for the ItemType Name in this file's maps
  level N: TARGETS | k K | colors C1 C2 .. | countdown R,C=N .. | linked
                       TARGETS: "star 3, ice 5" (names below or ItemType names); k: Difficulty_K,
                       1 to 1.5, larger pieces as it grows;
                       colors: the colour order; countdown: a bomb's countdown other than its
                       digit; linked: plain magnets may share a line on purpose
  map N                a map without a level row (a tutorial's confinement, 10000 + level)
  then the board's rows, top row first, one character per cell.

  shape N: W1 W2 W3    relative weights in the three supply phases (scaled to 10000 per phase)
  then the piece's rows, top row first, '#' a cell and '.' none.
  simpleStep A,B,..    the relief shapes, the first one the board's last resort
  simpleList A,B,..    the order in which the phases accumulate weight
"""

import csv
import io
import json
import os
import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
SRC = ROOT / "tools" / "levels"
ASSETS = ROOT / "assets"
BOARD = 9

ITEM_TYPES = {
    "Empty": 0, "Normal": 1, "NormalIce": 2, "NormalIce2": 3, "Star": 4, "StarIce": 5,
    "StarIce2": 6, "Magnet": 7, "MagnetIce": 8, "MagnetIce2": 9, "Boom": 10, "BoomIce": 11,
    "BoomIce2": 12, "Color": 13, "ColorPurple": 14, "ColorGreen": 15, "ColorOrange": 16,
    "ColorRed": 17,
}
# Target names as a designer writes them; ice is booked under NormalIce2 whatever it covers.
TARGET_NAMES = {
    "star": 4, "ice": 3, "magnet": 7, "bomb": 10,
    "purple": 14, "green": 15, "orange": 16, "red": 17,
}
COLOURS = {"purple": 14, "green": 15, "orange": 16, "red": 17}
COLLECTABLE = {4, 3, 7, 10, 14, 15, 16, 17}
BOMB, MAGNET = 10, 7


class SourceError(Exception):
    pass


def fail(where, message):
    raise SourceError(f"{where}: {message}")


def read_blocks(path):
    """Yields (line number, header, [rows]) for every level/map/shape block, and directives."""
    lines = path.read_text(encoding="utf-8").splitlines()
    i = 0
    while i < len(lines):
        line = lines[i].rstrip()
        i += 1
        if not line.strip() or line.lstrip().startswith(";"):
            continue
        header_no = i
        rows = []
        if re.match(r"^(level|map|shape)\b", line):
            while i < len(lines) and lines[i].strip() and not lines[i].lstrip().startswith(";") \
                    and not re.match(r"^(level|map|shape|legend|simple)", lines[i]):
                rows.append(lines[i].rstrip())
                i += 1
        yield header_no, line, rows


def parse_board(where, rows, legend):
    if len(rows) != BOARD:
        fail(where, f"{len(rows)} rows, the board has {BOARD}")
    grid = []
    for r, row in enumerate(rows):
        if len(row) != BOARD:
            fail(where, f"row {r + 1} from the top has {len(row)} cells, the board has {BOARD}")
        cells = []
        for ch in row:
            if ch not in legend:
                fail(where, f"'{ch}' is not in the legend")
            cells.append(legend[ch])
        grid.append(cells)
    grid.reverse()  # the maps store the bottom row first
    return grid


def full_lines(grid):
    """Rows, columns and aligned squares that would clear at the first placement."""
    out = []
    for r in range(BOARD):
        if all(grid[r][c][0] > 0 for c in range(BOARD)):
            out.append(f"row {r}")
    for c in range(BOARD):
        if all(grid[r][c][0] > 0 for r in range(BOARD)):
            out.append(f"column {c}")
    for s in range(9):
        r0, c0 = 3 * (s // 3), 3 * (s % 3)
        if all(grid[r][c][0] > 0 for r in range(r0, r0 + 3) for c in range(c0, c0 + 3)):
            out.append(f"square {s}")
    return out


def level_file(level_id, grid, attributes):
    return {
        "levelID": str(level_id),
        "chessBoardSize": BOARD,
        "map": [grid[r][c][0] for r in range(BOARD) for c in range(BOARD)],
        "mapAttribute": {"mapAttribute": {k: {"value": v} for k, v in attributes.items()}},
    }


def parse_level(where, header, rows, legend):
    m = re.match(r"^level\s+(\d+)\s*:(.*)$", header)
    if not m:
        fail(where, "a level header reads 'level N: targets | k K | ...'")
    level_id = int(m.group(1))
    parts = [p.strip() for p in m.group(2).split("|")]
    targets = []
    k = 1.0
    colours = []
    countdowns = {}
    linked = False
    for t in parts[0].split(","):
        t = t.strip()
        tm = re.match(r"^(\w+)\s+(\d+)$", t)
        if not tm:
            fail(where, f"target '{t}' is not 'name count'")
        name, count = tm.group(1), int(tm.group(2))
        code = TARGET_NAMES.get(name.lower(), ITEM_TYPES.get(name))
        if code not in COLLECTABLE:
            fail(where, f"'{name}' is no target the game can collect")
        if count <= 0:
            fail(where, f"target '{t}' has no count")
        if any(code == c for c, _ in targets):
            fail(where, f"target '{name}' twice")
        targets.append((code, count))
    for p in parts[1:]:
        words = p.split()
        if not words:
            continue
        if words[0] == "k" and len(words) == 2:
            k = float(words[1])
        elif words[0] == "colors":
            for w in words[1:]:
                if w not in COLOURS:
                    fail(where, f"'{w}' is not a colour")
                colours.append(COLOURS[w])
        elif words[0] == "countdown":
            for w in words[1:]:
                cm = re.match(r"^(\d+),(\d+)=(\d+)$", w)
                if not cm:
                    fail(where, f"countdown '{w}' is not 'row,col=N'")
                countdowns[(int(cm.group(1)), int(cm.group(2)))] = int(cm.group(3))
        elif words == ["linked"]:
            linked = True
        else:
            fail(where, f"unknown setting '{p}'")
    # Below 1 the supply's weights fall short of 10000 and every draw past them is logged as an
    # error (and handed to the first shape); above 1.5 the small pieces all but vanish.
    if not 1.0 <= k <= 1.5:
        fail(where, f"k {k} is outside 1 to 1.5")
    grid = parse_board(where, rows, legend)
    attributes = {}
    for r in range(BOARD):
        for c in range(BOARD):
            code, digit = grid[r][c]
            if code == BOMB:
                attributes[f"{r},{c}"] = countdowns.pop((r, c), digit or 5)
    if countdowns:
        fail(where, f"countdown for a cell without a bomb: {sorted(countdowns)}")
    if full_lines(grid):
        fail(where, "clears at the first placement: " + ", ".join(full_lines(grid)))
    kinds = {grid[r][c][0] for r in range(BOARD) for c in range(BOARD)}
    if kinds & set(range(13, 18)) and not colours:
        fail(where, "colour blocks need a colour order")
    for code, _ in targets:
        if code in COLOURS.values() and code not in colours:
            fail(where, "a colour target needs its colour in the colour order")
    if not linked:
        magnets = [(r, c) for r in range(BOARD) for c in range(BOARD) if grid[r][c][0] == MAGNET]
        for a in range(len(magnets)):
            for b in range(a + 1, len(magnets)):
                if magnets[a][0] == magnets[b][0] or magnets[a][1] == magnets[b][1]:
                    fail(where, f"magnets {magnets[a]} and {magnets[b]} share a line (mark 'linked')")
    return level_id, grid, attributes, targets, colours, k


def read_legend(where, header, legend):
    m = re.match(r"^legend\s+(\S|1-9)\s+(\w+)(?:\s+.*)?$", header)
    if not m:
        fail(where, "a legend line reads 'legend C ItemTypeName'")
    ch, name = m.group(1), m.group(2)
    if ch == "1-9" and name == "Boom":  # the digits: a bomb counting down from that digit
        for d in range(1, 10):
            legend[str(d)] = (BOMB, d)
        return
    if name not in ITEM_TYPES:
        fail(where, f"'{name}' is not an ItemType")
    legend[ch] = (ITEM_TYPES[name], 0)


def build_levels():
    files = {}
    rows = []
    seen = set()
    for path in sorted(SRC.glob("chapter-*.txt")) + [SRC / "tutorials.txt"]:
        legend = {}
        for line_no, header, body in read_blocks(path):
            where = f"{path.name}:{line_no}"
            if header.startswith("legend"):
                read_legend(where, header, legend)
            elif header.startswith("level"):
                level_id, grid, attrs, targets, colours, k = parse_level(where, header, body, legend)
                if level_id in seen:
                    fail(where, f"level {level_id} twice")
                seen.add(level_id)
                files[f"Data/{level_id}.json"] = level_file(level_id, grid, attrs)
                rows.append((level_id, targets, colours, k))
            elif header.startswith("map"):
                m = re.match(r"^map\s+(\d+)$", header)
                if not m:
                    fail(where, "a map header reads 'map N'")
                map_id = int(m.group(1))
                if map_id in seen:
                    fail(where, f"map {map_id} twice")
                seen.add(map_id)
                files[f"Data/{map_id}.json"] = level_file(map_id, parse_board(where, body, legend), {})
            else:
                fail(where, f"unexpected line '{header}'")
    levels = sorted(r[0] for r in rows)
    if levels != list(range(1, len(levels) + 1)):
        fail("chapters", "levels must be numbered from 1 without gaps")
    rows.sort()
    pars = read_pars(os.path.join(os.path.dirname(os.path.abspath(__file__)), "pars.txt"), levels)
    out = io.StringIO()
    w = csv.writer(out, lineterminator="\n")
    w.writerow(["List", "ID", "Success_condition", "Discolor_deploy", "Difficulty_K", "Par"])
    for level_id, targets, colours, k in rows:
        w.writerow([(level_id - 1) // 12 + 1, level_id,
                    ",".join(f"{c},{n}" for c, n in targets),
                    ",".join(str(c) for c in colours), f"{k:g}", pars.get(level_id, 0)])
    files["tables/LevelData.csv"] = out.getvalue()
    return files


def scale_to(weights, total=10000):
    """Integer weights proportional to `weights` that add up to exactly `total`."""
    s = sum(weights)
    raw = [w * total / s for w in weights]
    out = [int(x) for x in raw]
    order = sorted(range(len(raw)), key=lambda i: (-(raw[i] - out[i]), i))
    for i in order[: total - sum(out)]:
        out[i] += 1
    return out


def build_shapes():
    path = SRC / "shapes.txt"
    shapes = {}
    lists = {}
    for line_no, header, body in read_blocks(path):
        where = f"{path.name}:{line_no}"
        m = re.match(r"^shape\s+(\d+)\s*:\s*([\d.]+)\s+([\d.]+)\s+([\d.]+)$", header)
        lm = re.match(r"^(simpleStep|simpleList)\s+([\d,]+)$", header)
        if m:
            n = int(m.group(1))
            if n in shapes:
                fail(where, f"shape {n} twice")
            if not body or any(len(r) != len(body[0]) or set(r) - {"#", "."} for r in body):
                fail(where, "a piece is a rectangle of '#' and '.'")
            grid = [[1 if ch == "#" else 0 for ch in r] for r in body]
            if not any(grid[0]) or not any(grid[-1]) or not any(r[0] for r in grid) \
                    or not any(r[-1] for r in grid):
                fail(where, "the rows are the piece's bounding box: no empty edge")
            shapes[n] = (grid, [float(m.group(i)) for i in (2, 3, 4)])
        elif lm:
            lists[lm.group(1)] = [int(x) for x in lm.group(2).split(",")]
        else:
            fail(where, f"unexpected line '{header}'")
    ids = sorted(shapes)
    if ids != list(range(1, len(ids) + 1)):
        fail(path.name, "shapes must be numbered from 1 without gaps")
    for name in ("simpleStep", "simpleList"):
        if name not in lists:
            fail(path.name, f"no {name}")
        for n in lists[name]:
            if n not in shapes:
                fail(path.name, f"{name} names shape {n}, which does not exist")
    order = lists["simpleList"]
    if len(set(order)) != len(order):
        fail(path.name, "simpleList names a shape twice")
    for n in ids:
        if any(shapes[n][1]) and n not in order:
            fail(path.name, f"shape {n} has a weight but simpleList leaves it out")
    phase = [scale_to([shapes[n][1][p] for n in ids]) for p in range(3)]
    files = {}
    for i, n in enumerate(ids):
        grid = shapes[n][0]
        files[f"ShapeData/{n}.json"] = {
            "levelID": str(n), "chessBoardSize": len(grid[0]),
            "map": [v for row in grid for v in row],
            "n1": phase[0][i], "n2": phase[1][i], "n3": phase[2][i],
        }
    out = io.StringIO()
    w = csv.writer(out, lineterminator="\n")
    w.writerow(["simpleStep", "simpleList"])
    w.writerow([",".join(map(str, lists["simpleStep"])), ",".join(map(str, order))])
    files["tables/global.csv"] = out.getvalue()
    return files


def render(content):
    if isinstance(content, str):
        return content
    return json.dumps(content, separators=(",", ":"), ensure_ascii=False) + "\n"


def read_pars(path, levels):
    """level -> par from pars.txt ("level N: par P"); a level without a line gets none."""
    pars = {}
    if not os.path.exists(path):
        return pars
    for number, line in enumerate(open(path, encoding="utf-8"), 1):
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        m = re.match(r"^level (\d+): par (\d+)$", line)
        if not m:
            fail(f"pars.txt:{number}", f"'{line}' is not 'level N: par P'")
        level, par = int(m.group(1)), int(m.group(2))
        if level not in levels or par <= 0 or level in pars:
            fail(f"pars.txt:{number}", f"level {level}: no such level, a par of 0 or a second par")
        pars[level] = par
    return pars


def main(argv):
    check = "--check" in argv[1:]
    try:
        files = {**build_levels(), **build_shapes()}
    except SourceError as e:
        print(f"build-levels: {e}", file=sys.stderr)
        return 2
    stale = []
    for rel, content in sorted(files.items()):
        target = ASSETS / rel
        text = render(content)
        if target.exists() and target.read_text(encoding="utf-8") == text:
            continue
        stale.append(rel)
        if not check:
            target.write_text(text, encoding="utf-8")
    for folder in ("Data", "ShapeData"):
        for f in sorted((ASSETS / folder).glob("*.json")):
            rel = f"{folder}/{f.name}"
            if rel not in files:
                stale.append(rel + " (not in the sources)")
                if not check:
                    f.unlink()
    if check:
        if stale:
            shown = stale[:10] + ([f"... and {len(stale) - 10} more"] if len(stale) > 10 else [])
            print("stale, run `make levels`:\n  " + "\n  ".join(shown), file=sys.stderr)
            return 1
        print(f"{len(files)} generated files are fresh")
    else:
        print(f"wrote {len(stale)} of {len(files)} files")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
