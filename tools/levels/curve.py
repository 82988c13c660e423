#!/usr/bin/env python3
"""The level curve: what the playing bot's runs say of the shipped levels.

  curve.py check BINARY [--jobs N]   plays every level RUNS times (20) with both player models,
                                     without revival, and exits 1 when a level breaks a bound
  curve.py report RUNS.jsonl ...     the table per ten levels and every goal below, from the bot's
                                     JSON lines (any mix of policies and revivals)

The bounds hold on every level but the tutorials (their first tray is fixed, so the bot, which
skips the guide, plays them on other pieces); `check` enforces them, so a level edited or added
cannot break them unseen:
  - the best player (the search) needs 12 to 70 placements on average, and the median over the
    levels of those means lies between 25 and 50: one to four minutes for a person;
  - neither player wins a level in fewer than 8 placements.
The goals for the casual player (a person's play) are reported, not enforced: without revival it
wins at least 0.85 of levels 1-10 and 0.3 of every level, its mean per ten levels falls gently
from 0.9 to about 0.5, and with revivals for coins it wins at least 0.8 of every level.

Only the standard library is used.
"""

import argparse
import csv
import json
import os
import statistics
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
RUNS = 20
SEED = 1
BEST_MEAN = (12, 70)
BEST_MEDIAN = (25, 50)
FEWEST_TO_WIN = 8


def tutorial_levels():
    with open(ROOT / "assets" / "tables" / "GuideData.csv", encoding="utf-8") as f:
        return {int(row["ID"]) for row in csv.DictReader(f)}


def shipped_levels():
    n = 0
    while (ROOT / "assets" / "Data" / f"{n + 1}.json").exists():
        n += 1
    return n


def summarise(runs):
    """{(policy, revive): {level: stats}} from the bot's JSON lines."""
    out = {}
    for r in runs:
        key = (r.get("policy", "best"), r.get("revive", "never"))
        out.setdefault(key, {}).setdefault(r["level"], []).append(r)
    stats = {}
    for key, levels in out.items():
        stats[key] = {}
        for level, rs in sorted(levels.items()):
            wins = [r["placements"] for r in rs if r["result"] == "win"]
            stats[key][level] = {
                "runs": len(rs),
                "winRate": len(wins) / len(rs),
                "placements": statistics.mean(r["placements"] for r in rs),
                "fewestToWin": min(wins) if wins else None,
                # a person: about 1.6 s to choose and drag a piece, and the game's own animations
                "minutes": statistics.mean(r["gameSeconds"] + 1.6 * r["placements"] for r in rs) / 60,
            }
    return stats


def violations(stats, tutorials):
    """The broken bounds, one text each."""
    bad = []
    best = stats.get(("best", "never"), {})
    casual = stats.get(("casual", "never"), {})
    if not best or not casual:
        return ["no runs of both players without revival"]
    means = []
    for level, s in best.items():
        if level in tutorials:
            continue
        means.append(s["placements"])
        lo, hi = BEST_MEAN
        if not lo <= s["placements"] <= hi:
            bad.append(f"level {level}: the best player's mean is {s['placements']:.1f} placements, "
                       f"not {lo} to {hi}")
    if means:
        median = statistics.median(means)
        lo, hi = BEST_MEDIAN
        if not lo <= median <= hi:
            bad.append(f"the median of the best player's means is {median:.1f}, not {lo} to {hi}")
    for name, st in (("best", best), ("casual", casual)):
        for level, s in st.items():
            if level not in tutorials and s["fewestToWin"] is not None and s["fewestToWin"] < FEWEST_TO_WIN:
                bad.append(f"level {level}: the {name} player wins in {s['fewestToWin']} placements, "
                           f"fewer than {FEWEST_TO_WIN}")
    return bad


def goals(stats):
    """The casual player's goals, as (met, text)."""
    out = []
    never = stats.get(("casual", "never"))
    if never:
        first = [lv for lv, s in never.items() if lv <= 10 and s["winRate"] < 0.85]
        out.append((not first, "casual, no revival: >= 0.85 on levels 1-10"
                    + (f" (below: {first})" if first else "")))
        low = [lv for lv, s in never.items() if s["winRate"] < 0.3]
        out.append((not low, "casual, no revival: >= 0.3 on every level" + (f" (below: {low})" if low else "")))
        tens = decades(never)
        if tens:
            out.append((tens[0][1] >= 0.9, f"casual, no revival: levels 1-10 win {tens[0][1]:.2f} (>= 0.9)"))
            out.append((0.4 <= tens[-1][1] <= 0.6,
                        f"casual, no revival: the last ten levels win {tens[-1][1]:.2f} (about 0.5)"))
    coins = stats.get(("casual", "coins"))
    if coins:
        low = [lv for lv, s in coins.items() if s["winRate"] < 0.8]
        out.append((not low, "casual, revivals for coins: >= 0.8 on every level"
                    + (f" (below: {low})" if low else "")))
    return out


def decades(per_level):
    """(first level, mean win rate, mean placements, mean minutes) per ten levels."""
    out = []
    levels = sorted(per_level)
    for start in range(1, levels[-1] + 1, 10):
        group = [per_level[lv] for lv in range(start, start + 10) if lv in per_level]
        if group:
            out.append((start, statistics.mean(s["winRate"] for s in group),
                        statistics.mean(s["placements"] for s in group),
                        statistics.mean(s["minutes"] for s in group)))
    return out


def print_table(stats, file=sys.stdout):
    keys = sorted(stats, key=lambda k: (k[0] != "best", k[1] != "never", k))
    print("per ten levels: mean placements / win rate (minutes of a person at 1.6 s a drop)", file=file)
    print("levels   " + "".join(f"{p + ', ' + r:>24}" for p, r in keys), file=file)
    columns = [decades(stats[k]) for k in keys]
    for row in range(max(len(c) for c in columns)):
        start = columns[0][row][0]
        cells = []
        for c in columns:
            _, win, placements, minutes = c[row]
            cells.append(f"{placements:6.1f} / {win:4.2f} ({minutes:3.1f})")
        print(f"{start:3}-{start + 9:<4} " + "".join(f"{x:>24}" for x in cells), file=file)


def play(binary, policy, level, runs, seed):
    cmd = [binary, "--headless", "--bot", "--levels", str(level), "--runs", str(runs), "--seed", str(seed),
           "--policy", policy, "--revive", "never"]
    p = subprocess.run(cmd, capture_output=True, text=True, check=False)
    if p.returncode != 0:
        raise RuntimeError(f"{' '.join(cmd)}: status {p.returncode}\n{p.stderr[-2000:]}")
    return [json.loads(line) for line in p.stdout.splitlines() if line.strip()]


def check(args):
    levels = shipped_levels()
    jobs = [(policy, level) for policy in ("best", "casual") for level in range(1, levels + 1)]
    with ThreadPoolExecutor(max_workers=args.jobs) as pool:
        parts = pool.map(lambda j: play(args.binary, j[0], j[1], args.runs, args.seed), jobs)
        runs = [r for part in parts for r in part]
    stats = summarise(runs)
    print_table(stats)
    bad = violations(stats, tutorial_levels())
    for text in bad:
        print("level curve: " + text, file=sys.stderr)
    if bad:
        print(f"level curve: {len(bad)} bounds broken (tune the level sources, see tools/levels/curve.py)",
              file=sys.stderr)
        return 1
    print(f"level curve: {levels} levels within the bounds")
    return 0


def report(args):
    runs = []
    for path in args.runs:
        with open(path, encoding="utf-8") as f:
            runs += [json.loads(line) for line in f if line.strip()]
    stats = summarise(runs)
    print_table(stats)
    print()
    bad = violations(stats, tutorial_levels())
    for text in bad or ["every bound holds"]:
        print(("BROKEN  " if bad else "ok      ") + text)
    for met, text in goals(stats):
        print(("ok      " if met else "missed  ") + text)
    return 0


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    sub = parser.add_subparsers(dest="command", required=True)
    c = sub.add_parser("check", help="play every level with both players and enforce the bounds")
    c.add_argument("binary")
    c.add_argument("--jobs", type=int, default=int(os.environ.get("JOBS", "2")))
    c.add_argument("--runs", type=int, default=RUNS)
    c.add_argument("--seed", type=int, default=SEED)
    r = sub.add_parser("report", help="the table and the goals from the bot's JSON lines")
    r.add_argument("runs", nargs="+")
    args = parser.parse_args(argv[1:])
    return check(args) if args.command == "check" else report(args)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
