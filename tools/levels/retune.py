#!/usr/bin/env python3
"""Retunes the target counts and difficulty factors of the level sources towards the curve.

  retune.py BINARY [--levels A-B,C,...] [--jobs N] [--write] [--verbose]

BINARY is a release build of the game (its table exporter is found beside it). For each level it
searches, on a private copy of the assets, the difficulty factor k (1 to 1.5) and the level's
target counts such that
  - the best player (the search) needs about `aim_placements(level)` placements on average and
    neither player wins in fewer than 10, over many more seeds than the check plays (its bound
    is 8: the rest is a margin, so that another stream of draws keeps the level within it);
  - the casual player without revival wins about `aim_win_rate(level)` of its runs.
Target counts move the length of a level, k (larger pieces) mostly its risk. When no k reaches the
aim, the same map with one layer of ice less (too hard) or more (too easy) is tried as well. The
search prints what it found per level; --write puts the headers (and a map whose ice changed) into
the chapter files; run `make levels` after. Any other change of a map is made by hand: a level
too hard even at k 1 is named at the end. The bounds the shipped levels must keep are in curve.py.

Only the standard library is used.
"""

import argparse
import csv
import importlib.util
import io
import json
import math
import re
import shutil
import subprocess
import sys
import tempfile
import threading
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROOT = HERE.parents[1]
sys.path.insert(0, str(HERE))
import curve  # noqa: E402

_spec = importlib.util.spec_from_file_location("build_levels", HERE / "build-levels.py")
build_levels = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(build_levels)

HEADER = re.compile(r"^level\s+(\d+)\s*:(.*)$")
TARGET_CODES = {"star": 4, "ice": 3, "magnet": 7, "bomb": 10, "purple": 14, "green": 15, "orange": 16, "red": 17}
K_GRID = [1.0, 1.08, 1.16, 1.24, 1.32, 1.4, 1.5]
# the easing of a map too hard at k 1: two layers of ice become one; and the other way round for
# a map too easy at k 1.5
ONE_LAYER = str.maketrans({"I": "i", "S": "s", "N": "n", "X": "x"})
TWO_LAYERS = str.maketrans({"i": "I", "s": "S", "n": "N", "x": "X"})
CASUAL_RUNS = 60
TAIL_RUNS, TAIL_SEED = 100, 1000
# per position in a chapter of ten: long and hard levels, then short and easy ones after them
PLACEMENT_SHAPE = [0.85, 0.95, 1.05, 1.15, 1.3, 0.8, 0.95, 1.05, 1.1, 0.8]
WIN_SHAPE = [0.08, 0.03, 0.0, -0.03, -0.08, 0.07, 0.03, -0.01, -0.04, -0.05]


def aim_placements(level):
    """Mean placements of the best player: about 17 at the start, 45 at level 120."""
    d, pos = divmod(level - 1, 10)
    return max(15.0, (17 + 2.5 * d) * PLACEMENT_SHAPE[pos])


def aim_win_rate(level):
    """Wins of the casual player without revival: 0.94 per ten levels at the start, 0.5 at the end."""
    d, pos = divmod(level - 1, 10)
    # the spread within a chapter narrows as the mean falls, so the hardest stay near 0.45
    w = 0.94 - 0.04 * d + WIN_SHAPE[pos] * (1 - 0.5 * d / 11)
    return max(0.92, w) if level <= 10 else min(0.97, w)


class Sources:
    """The level headers of the chapter files."""

    def __init__(self):
        self.where = {}
        for path in sorted(HERE.glob("chapter-*.txt")):
            for i, line in enumerate(path.read_text(encoding="utf-8").splitlines()):
                m = HEADER.match(line)
                if m:
                    self.where[int(m.group(1))] = (path, i)

    def header(self, level):
        path, i = self.where[level]
        return path.read_text(encoding="utf-8").splitlines()[i]

    def rows(self, level):
        path, i = self.where[level]
        return path.read_text(encoding="utf-8").splitlines()[i + 1: i + 1 + build_levels.BOARD]

    def legend(self, level):
        path, _ = self.where[level]
        legend = {}
        for line in path.read_text(encoding="utf-8").splitlines():
            if line.startswith("legend"):
                build_levels.read_legend(path.name, line, legend)
        return legend

    def write_rows(self, level, rows):
        path, i = self.where[level]
        lines = path.read_text(encoding="utf-8").splitlines()
        lines[i + 1: i + 1 + len(rows)] = rows
        path.write_text("\n".join(lines) + "\n", encoding="utf-8")

    def parse(self, level):
        parts = [p.strip() for p in HEADER.match(self.header(level)).group(2).split("|")]
        targets = [(t.split()[0], int(t.split()[1])) for t in parts[0].split(",")]
        k = 1.0
        rest = []
        for p in parts[1:]:
            if p.split()[0] == "k":
                k = float(p.split()[1])
            else:
                rest.append(p)
        return targets, k, rest

    def write(self, level, targets, k, rest):
        path, i = self.where[level]
        lines = path.read_text(encoding="utf-8").splitlines()
        head = ", ".join(f"{n} {c}" for n, c in targets)
        lines[i] = " | ".join([f"level {level}: {head}", f"k {k:g}"] + rest)
        path.write_text("\n".join(lines) + "\n", encoding="utf-8")


class Workspace:
    """A private copy of the assets in which one level's row of the level table is rewritten."""

    def __init__(self, binary, base, sources):
        self.binary = binary
        self.exporter = Path(binary).parent / "tools" / "quadrille-config"
        self.dir = Path(tempfile.mkdtemp(prefix="qd-retune-"))
        shutil.copytree(ROOT / "assets", self.dir / "assets")
        self.table = self.dir / "assets" / "tables" / "LevelData.csv"
        self.rows = list(csv.reader(io.StringIO(self.table.read_text(encoding="utf-8"))))
        self.base = base
        self.sources = sources
        self.map_of = {}

    def set_map(self, level, rows):
        if self.map_of.get(level) == rows:
            return
        header = self.sources.header(level)
        level_id, grid, attrs, *_ = build_levels.parse_level(f"level {level}", header, rows,
                                                            self.sources.legend(level))
        text = build_levels.render(build_levels.level_file(level_id, grid, attrs))
        (self.dir / "assets" / "Data" / f"{level}.json").write_text(text, encoding="utf-8")
        self.map_of[level] = rows

    def set_row(self, level, counts, k):
        rows = [list(r) for r in self.rows]
        for r in rows[1:]:
            if int(r[1]) == level:
                targets = self.base[level]
                r[2] = ",".join(f"{TARGET_CODES.get(n.lower(), n)},{c}" for (n, _), c in zip(targets, counts))
                r[4] = f"{k:g}"
        out = io.StringIO()
        csv.writer(out, lineterminator="\n").writerows(rows)
        self.table.write_text(out.getvalue(), encoding="utf-8")
        subprocess.run([str(self.exporter), "build", str(self.table.parent), "-o", str(self.dir / "assets" / "Config")],
                       check=True, stdout=subprocess.DEVNULL)

    def play(self, policy, level, runs, seed=curve.SEED):
        cmd = [self.binary, "--headless", "--bot", "--assets", str(self.dir / "assets"), "--levels", str(level),
               "--runs", str(runs), "--seed", str(seed), "--policy", policy]
        p = subprocess.run(cmd, capture_output=True, text=True, check=True)
        return [json.loads(line) for line in p.stdout.splitlines() if line.strip()]

    def measure(self, level, rows, counts, k):
        self.set_map(level, rows)
        self.set_row(level, counts, k)
        best = self.play("best", level, curve.RUNS)
        casual = self.play("casual", level, CASUAL_RUNS)
        # the quickest wins over many more seeds than the check plays: another stream of draws
        # (a change of the rules' order of draws, say) must not bring a level under the bound
        tail = self.play("best", level, TAIL_RUNS, TAIL_SEED)
        wins = [r["placements"] for r in best + casual + tail if r["result"] == "win"]
        return {"best": sum(r["placements"] for r in best) / len(best),
                "bestWin": sum(r["result"] == "win" for r in best) / len(best),
                "win": sum(r["result"] == "win" for r in casual) / len(casual),
                "casual": sum(r["placements"] for r in casual) / len(casual),
                "fewest": min(wins) if wins else 999}


def search(ws, level, rows, base, tutorials, log):
    """(cost, k, counts, measures) of the best header for one map."""
    aim_p, aim_w = aim_placements(level), aim_win_rate(level)
    cache = {}

    def counts_of(s):
        return tuple(max(1, round(c * s)) for _, c in base)

    def ev_counts(counts, k):
        key = (tuple(counts), k)
        if key not in cache:
            cache[key] = ws.measure(level, rows, key[0], k)
        return cache[key]

    def ev(s, k):
        return ev_counts(counts_of(s), k)

    def off(m, aim):
        return abs(math.log(max(m["best"], 1) / aim))

    def nearest(k, s, aim):
        """The counts whose mean placements come nearest `aim`: one factor for all, bracketed in
        log space, then one target at a time (a factor moves several small counts too far)."""
        lo = hi = None
        tried = []
        for _ in range(9):
            m = ev(s, k)
            tried.append((off(m, aim), s, m))
            if abs(m["best"] - aim) <= 0.08 * aim:
                break
            if m["best"] < aim:
                lo = s
            else:
                hi = s
            nxt = math.sqrt(lo * hi) if lo and hi else lo * 1.6 if lo else hi / 1.6
            if (lo and counts_of(nxt) == counts_of(lo)) or (hi and counts_of(nxt) == counts_of(hi)):
                break
            if not 0.02 < nxt < 20:
                break
            s = nxt
        _, s, m = min(tried, key=lambda t: t[0])
        counts = list(counts_of(s))
        for _ in range(3):
            if abs(m["best"] - aim) <= 0.08 * aim:
                break
            better = None
            for i, c in enumerate(counts):
                for step in sorted({1, max(1, round(0.15 * c))}):
                    for sign in (1, -1) if m["best"] < aim else (-1, 1):
                        if c + sign * step < 1:
                            continue
                        trial = counts[:i] + [c + sign * step] + counts[i + 1:]
                        mt = ev_counts(trial, k)
                        if off(mt, aim) < off(better[1] if better else m, aim):
                            better = (trial, mt)
            if not better:
                break
            counts, m = better
        # a win in fewer than 10 placements is too near the check's bound of 8: more targets
        for _ in range(4):
            if level in tutorials or m["fewest"] >= 10:
                break
            counts = [c + max(1, round(0.15 * c)) for c in counts]
            m = ev_counts(counts, k)
        return s, tuple(counts), m

    def cost(m):
        c = abs(m["win"] - aim_w) + 2 * max(0.0, abs(m["best"] / aim_p - 1) - 0.12)
        if level not in tutorials and m["fewest"] < 10:
            c += 1
        return c

    found = []
    s = 1.0
    for k in K_GRID:
        s, counts, m = nearest(k, s, aim_p)
        found.append((cost(m), k, counts, m))
        log(f"  level {level} k {k:g}: counts {counts} best {m['best']:.1f} (aim {aim_p:.1f}) "
            f"casual win {m['win']:.2f} (aim {aim_w:.2f}) fewest {m['fewest']}")
        if m["win"] < aim_w - 0.12:
            if k == K_GRID[0]:
                # too hard at the smallest pieces: a shorter level, if that is enough
                _, counts2, m2 = nearest(k, s, 0.75 * aim_p)
                found.append((cost(m2), k, counts2, m2))
            break  # larger pieces only make it harder
    return min(found, key=lambda f: f[0])


def tune_level(ws, sources, level, base, tutorials, log):
    rows = sources.rows(level)
    results = [search(ws, level, rows, base, tutorials, log) + (rows,)]
    cost, k, counts, m, _ = results[0]
    if cost > 0.08:
        # too hard: one layer of ice; too easy: two
        table = ONE_LAYER if m["win"] < aim_win_rate(level) else TWO_LAYERS
        other = [r.translate(table) for r in rows]
        if other != rows:
            results.append(search(ws, level, other, base, tutorials, log) + (other,))
    # the map as drawn unless changing it is worth it
    cost, k, counts, m, v = min(results, key=lambda r: r[0] + (0.05 if r[4] is not rows else 0))
    return [(n, c) for (n, _), c in zip(base, counts)], k, m, v


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("binary")
    parser.add_argument("--levels", default=None, help="A-B or A,B,C (default: every level)")
    parser.add_argument("--jobs", type=int, default=6)
    parser.add_argument("--write", action="store_true", help="write the headers found into the sources")
    parser.add_argument("--verbose", action="store_true")
    args = parser.parse_args(argv[1:])
    sources = Sources()
    if args.levels:
        levels = []
        for part in args.levels.split(","):
            a, _, b = part.partition("-")
            levels += range(int(a), int(b or a) + 1)
    else:
        levels = sorted(sources.where)
    subprocess.run([sys.executable, str(HERE / "build-levels.py")], check=True, stdout=subprocess.DEVNULL)
    base = {lv: sources.parse(lv)[0] for lv in sources.where}
    tutorials = curve.tutorial_levels()
    spaces = [Workspace(args.binary, base, sources) for _ in range(args.jobs)]
    free = list(spaces)
    lock = threading.Lock()

    def log(text):
        if args.verbose:
            with lock:
                print(text, flush=True)

    def job(level):
        with lock:
            ws = free.pop()
        try:
            return level, tune_level(ws, sources, level, base[level], tutorials, log)
        finally:
            with lock:
                free.append(ws)

    with ThreadPoolExecutor(max_workers=args.jobs) as pool:
        results = dict(pool.map(job, levels))
    for ws in spaces:
        shutil.rmtree(ws.dir, ignore_errors=True)

    print("level  aim best  best  best win  aim win  casual win  casual  fewest  header")
    hard = []
    for level in levels:
        targets, k, m, rows = results[level]
        _, _, rest = sources.parse(level)
        eased = rows != sources.rows(level)  # ice layers changed
        if args.write:
            sources.write(level, targets, k, rest)
            sources.write_rows(level, rows)
        head = ", ".join(f"{n} {c}" for n, c in targets) + f" | k {k:g}" + (" (map changed)" if eased else "")
        print(f"{level:5}  {aim_placements(level):8.1f}  {m['best']:4.1f}  {m['bestWin']:8.2f}  "
              f"{aim_win_rate(level):7.2f}  {m['win']:10.2f}  {m['casual']:6.1f}  {m['fewest']:6}  {head}")
        if k <= 1.0 and m["win"] < aim_win_rate(level) - 0.08:
            hard.append(level)
    if hard:
        print("too hard at k 1, for a change of the map: " + ", ".join(map(str, hard)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
