#!/usr/bin/env python3
"""A resized window is laid out as a start at that size would be.

Usage: window_resize.py GAME

Each case runs the game twice in an offscreen window with the same seed: once started at one size
and resized by the script's `window WxH`, once started at the final size. ImageMagick's `compare`
must find the two pictures alike (a 2 % fuzz, for the filtering of rasterised art), and `where`
and the dump must give the same window points, so a real-window test can press what it finds.
"""
import json
import os
import subprocess
import sys
import tempfile

CASES = [
    # (what, first size, final size, script lines run at the final size)
    ("start screen, portrait to 3:4", "540x960", "720x960", ["wait 0.5"]),
    ("start screen, landscape to portrait", "900x700", "540x960", ["wait 0.5"]),
    ("in a level, portrait to landscape", "540x960", "900x700", ["wait 1"]),
    ("in a level, to a tall phone", "720x960", "540x1260", ["wait 1"]),
]
LEVEL_FIRST = ["start 3", "wait 2"]


def run(game, data, size, lines, shot):
    script = os.path.join(data, "script.txt")
    with open(script, "w") as f:
        f.write("\n".join(lines + [f"screenshot {shot}", "where Panel_Game/PauseBtn" if "start 3" in lines
                                  else "where Panel_Start/LevelBtn", "dump"]) + "\n")
    env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy")
    out = subprocess.run([game, "--window", size, "--seed", "5", "--debug-shapes", "1,4,10",
                          "--data-dir", os.path.join(data, size + str(len(lines))), "--script", script,
                          "--connectivity-url", "http://127.0.0.1:1/"],
                         env=env, capture_output=True, text=True, timeout=300)
    if out.returncode != 0:
        sys.exit(f"the game exited {out.returncode} at {size}:\n{out.stderr}")
    where, dump = [json.loads(line) for line in out.stdout.splitlines() if line.startswith("{")][-2:]
    return where, dump


def differing_pixels(a, b):
    r = subprocess.run(["compare", "-metric", "AE", "-fuzz", "2%", a, b, "null:"],
                       capture_output=True, text=True)
    if r.returncode > 1:
        sys.exit(f"compare failed: {r.stderr}")
    return float(r.stderr.split()[0])


def main():
    game = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory(prefix="quadrille-resize-") as data:
        for what, first, final, settle in CASES:
            level = "level" in what
            before = LEVEL_FIRST if level else []
            resized = os.path.join(data, "resized.png")
            started = os.path.join(data, "started.png")
            w1, d1 = run(game, data, first, before + [f"window {final}"] + settle, resized)
            w2, d2 = run(game, data, final, before + settle, started)
            width, height = map(int, final.split("x"))
            differ = differing_pixels(resized, started)
            print(f"{what}: {differ:.0f} of {width * height} pixels differ; {w1} / {w2}")
            if differ > width * height * 0.001:
                failures.append(f"{what}: {differ:.0f} pixels differ")
            if w1 != w2:
                failures.append(f"{what}: where says {w1} after the resize, {w2} after a start")
            if level and [t and t["screen"] for t in d1["tray"]] != [t and t["screen"] for t in d2["tray"]]:
                failures.append(f"{what}: the tray lies elsewhere: {d1['tray']} / {d2['tray']}")
    if failures:
        sys.exit("\n".join(failures))
    print(f"{len(CASES)} passed, 0 failed")


if __name__ == "__main__":
    main()
