#!/usr/bin/env python3
"""One table of the performance figures, each with its goal beside it (`make bench` prints it).

    tools/bench-table.py [--build build/release] [--benchmarks FILE.json] [--window FILE.json]
                         [--runs 10]

Measures here: the headless start to the start screen (`--headless --frames 2`) against the exec
floor (`--help`), interleaved, CPU and wall time; the headless peak resident memory over the tour
of the whole game (tests/scenarios/tour.txt). Reads: Google Benchmark's JSON (--benchmarks) and the
windowed figures tools/bench-window.py wrote (--window). A figure whose source is missing reads
"not measured".
"""
import argparse
import json
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TOUR = os.path.join(ROOT, "tests", "scenarios", "tour.txt")
# A peer block puzzle measured once beside the game and the floor on this kind of machine (Xvfb,
# Mesa's software GL); the numbers and how they were taken are in docs/performance.md. They are
# goals here, not a run.
PEER = {"start_screen_ms": 195, "floor_first_frame_ms": 106, "drag_cpu_pct": (56, 63), "peak_mib": 110,
        "drag_p99_ms": 17.8, "drag_p99_before_ms": 18.1}


def timed(argv):
    """Wall seconds, CPU seconds and peak RSS in MiB of one run; None when it failed."""
    t0 = time.monotonic()
    proc = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.monotonic() - t0
    proc.returncode = os.waitstatus_to_exitcode(status)
    if proc.returncode != 0:
        return None
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024.0


def median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None


def headless_figures(game, runs):
    work = tempfile.mkdtemp(prefix="qd-bench-start-")
    start = [game, "--headless", "--frames", "2", "--data-dir", os.path.join(work, "data")]
    floor = [game, "--help"]
    timed(start), timed(floor)  # warm-up: the record exists, the files are cached
    wall, cpu, wall_ms = [], [], []
    for _ in range(runs):
        a, b = timed(start), timed(floor)
        if a and b:
            wall.append(a[0] / b[0])
            cpu.append(a[1] / b[1])
            wall_ms.append((a[0] * 1000, b[0] * 1000))
    tour_args = []
    for line in open(TOUR):
        if line.startswith("# args:"):
            tour_args = line[len("# args:"):].split()
    peaks = []
    for i in range(3):
        r = timed([game, "--headless", "--script", TOUR, "--data-dir", os.path.join(work, f"tour{i}")] + tour_args)
        peaks.append(r[2] if r else None)
    subprocess.run(["rm", "-rf", work])
    return {
        "start_wall_ratio": median(wall),
        "start_cpu_ratio": median(cpu),
        "start_ms": median([a for a, _ in wall_ms]),
        "help_ms": median([b for _, b in wall_ms]),
        "peak_mib": max([p for p in peaks if p is not None], default=None),
    }


def load_benchmarks(path):
    if not path or not os.path.exists(path):
        return {}
    with open(path) as f:
        data = json.load(f)
    # A benchmark's options ride on its name ("/iterations:6000/manual_time"); the table knows it
    # by its name and arguments alone.
    options = re.compile(r"/(iterations:\d+|repeats:\d+|min_time:[^/]+|manual_time|real_time|process_time)")
    return {
        options.sub("", b["name"]): b
        for b in data.get("benchmarks", [])
        if b.get("run_type", "iteration") == "iteration"
    }


def bench_time(b, unit):
    """A benchmark's real time per iteration in `unit` ("us" or "ms")."""
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
    return b["real_time"] * scale[b.get("time_unit", "ns")] / scale[unit]


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", default=os.path.join(ROOT, "build", "release"))
    ap.add_argument("--benchmarks", default=os.path.join(ROOT, "build", "bench", "benchmarks.json"))
    ap.add_argument("--window", default=os.path.join(ROOT, "build", "bench", "window.json"))
    ap.add_argument("--runs", type=int, default=10)
    args = ap.parse_args()

    game = os.path.join(args.build, "quadrille")
    if not os.access(game, os.X_OK):
        sys.exit(f"bench-table: {game} is missing; run make build-release first")
    head = headless_figures(game, args.runs)
    benches = load_benchmarks(args.benchmarks)
    window, window_when, window_renderer, window_load = {}, None, None, None
    if os.path.exists(args.window):
        with open(args.window) as f:
            w = json.load(f)
        window, window_when = w.get("figures", {}), w.get("when")
        window_renderer, window_load = w.get("renderer"), w.get("load")

    rows = []  # (figure, value text or None, goal text, met: True/False/None)

    def add(figure, value, fmt, goal, limit=None, at_least=None):
        if value is None:
            rows.append((figure, None, goal, None))
        else:
            met = None if limit is None else value <= limit
            if at_least is not None:
                met = value >= at_least
            rows.append((figure, fmt.format(value), goal, met))

    def wmed(key):
        s = window.get(key)
        return s["median"] if s else None

    add("start-up headless: --frames 2 / --help, CPU", head["start_cpu_ratio"], "{:.2f}x", "<= 1.3x", 1.3)
    add("start-up headless: --frames 2 / --help, wall", head["start_wall_ratio"], "{:.2f}x", "<= 1.3x", 1.3)
    add("  (--frames 2 ms, --help ms)",
        None if head["start_ms"] is None else (head["start_ms"], head["help_ms"]), "{0[0]:.1f} / {0[1]:.1f}",
        "")
    add("start-up windowed: start screen / floor's 1st frame", wmed("start_screen_ratio"), "{:.2f}x", "<= 1.4x",
        1.4)
    add("  picture cache cold (a version's first start)", wmed("start_screen_cold_ratio"), "{:.2f}x", "(tracked)")
    add("  first frame: game / floor", wmed("first_frame_ratio"), "{:.2f}x", "")
    add("  (start screen ms warm / cold, floor's 1st frame ms)",
        None if wmed("game_start_screen_ms") is None else (wmed("game_start_screen_ms"),
                                                           wmed("game_start_screen_cold_ms") or 0,
                                                           wmed("floor_first_frame_ms") or 0),
        "{0[0]:.0f} / {0[1]:.0f} / {0[2]:.0f}", "")
    add("  peer's start screen / its floor (measured once)", PEER["start_screen_ms"] / PEER["floor_first_frame_ms"],
        "{:.2f}x", "docs/performance.md")
    add("CPU while dragging a piece (% of a core)", wmed("game_drag_cpu_pct"), "{:.1f} %",
        f"<= {PEER['drag_cpu_pct'][0]:.0f} % (the peer's)", PEER["drag_cpu_pct"][0])
    add("  drag / floor presenting a screenful a frame", wmed("drag_cpu_ratio"), "{:.2f}x", "(<= 1x)")
    add("  (floor presenting a screenful a frame, % of a core)", wmed("floor_draw_cpu_pct"), "{:.1f} %", "")
    add("frame interval while dragging, p99", wmed("game_drag_p99_ms"), "{:.1f} ms",
        f"<= {PEER['drag_p99_before_ms']} ms (kept)", PEER["drag_p99_before_ms"])
    add("  (floor's, presenting a screenful a frame)", wmed("floor_draw_p99_ms"), "{:.1f} ms", "")
    add("peak RSS, first 5 s on the start screen: game - floor", wmed("start_peak_over_mib"), "{:.1f} MiB",
        "<= 30 MiB", 30)
    add("  (game MiB, floor MiB)",
        None if wmed("game_start_peak_mib") is None else (wmed("game_start_peak_mib"),
                                                          wmed("floor_start_peak_mib") or 0),
        "{0[0]:.1f} / {0[1]:.1f}", "")
    busy = benches.get("BM_BusyLevelFrame")
    add("logic per frame, busy level: median", busy and busy.get("median_us"), "{:.1f} us", "(p99 <= 20 us)")
    add("logic per frame, busy level: p99", busy and busy.get("p99_us"), "{:.1f} us", "<= 20 us", 20)
    render = benches.get("BM_RenderFrameSoftware1080")
    add("render per frame, software 1080x1920", render and bench_time(render, "ms"), "{:.2f} ms",
        "<= 16.7 ms (60 Hz)", 16.7)
    # The steady drag is the render benchmark's frame, logic and drawing both; the busy level also
    # starts effects and coin flights, whose sequences and callbacks are made when they start.
    add("allocations per frame: steady drag, logic + software render", render and render.get("allocs_per_frame"),
        "{:.2f}", "0", 0)
    add("allocations per frame: busy level, logic", busy and busy.get("allocs_per_frame"), "{:.2f}",
        "(tracked)")
    add("idle CPU, start screen (% of a core)", wmed("game_idle_start_pct"), "{:.1f} %", "<= 3 %", 3)
    add("idle CPU, level at rest (% of a core)", wmed("game_idle_level_pct"), "{:.1f} %", "<= 3 %", 3)
    add("  floor idle (% of a core)", wmed("floor_idle_pct"), "{:.1f} %", "")
    add("peak RSS headless, tour of the game", head["peak_mib"], "{:.1f} MiB", "<= 40 MiB", 40)
    add("peak RSS windowed, tour of the game", wmed("game_peak_mib"), "{:.1f} MiB", "(tracked)")
    for name in ("BM_PreCheckKill/9", "BM_PreCheckKill/10", "BM_PreCheckShapeMatch/9",
                 "BM_PreCheckShapeMatch/10"):
        b = benches.get(name)
        add(name, b and bench_time(b, "us"), "{:.2f} us", "(inside the 20 us frame)")
    b = benches.get("BM_LoadMapFiles")
    add("BM_LoadMapFiles (500 levels + 50 shapes)", b and bench_time(b, "ms"), "{:.1f} ms", "(inside start-up)")
    b = benches.get("BM_BotLevels/120")
    add("bot, every shipped level once (levels/s)", b and b.get("levels/s"), "{:.0f}", ">= 50", at_least=50)

    width = max(len(r[0]) for r in rows)
    print(f"{'figure':{width}}  {'measured':>16}  {'goal':<24} ")
    print("-" * (width + 52))
    for figure, value, goal, met in rows:
        verdict = "" if met is None or value is None else ("met" if met else "OVER")
        print(f"{figure:{width}}  {value if value is not None else 'not measured':>16}  {goal:<24} {verdict}")
    if window_when:
        print(f"windowed figures: tools/bench-window.py, {window_when}; renderer: {window_renderer}; "
              f"load average then {window_load}")
    else:
        print("windowed figures: not measured (tools/bench-window.py needs Xvfb or a display)")


if __name__ == "__main__":
    main()
