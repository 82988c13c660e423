#!/usr/bin/env python3
"""The windowed figures, the game beside the bare-window floor, under one X server.

    tools/bench-window.py [--build build/release] [--runs 3] [--start-runs 11] [--idle-seconds 10]
                          [--idle-runs 2] [--drag-seconds 5] [--display :43] [--xvfb]
                          [--out build/bench/window.json]

Starts its own Xvfb on --display when DISPLAY is not set (or --xvfb is given). Both programs choose
their renderer with the same code (QUADRILLE_RENDERER, when set, forces both). Interleaved game /
floor, every figure beside its reference measured in the same run:
  start screen    spawn to the game's first complete start screen ("timing: start screen" of
                  --timing) against spawn to the floor's first frame ("timing: first frame"; both
                  print the monotonic clock, the clock this script reads), --start-runs rounds:
                  with the picture cache warm (every start but the first of a version) and cold
                  (an empty cache folder)
  peak RSS        the game's largest resident set over its first 5 s on the start screen against
                  the floor's over 5 s with its one frame; and the game's over the tour of the
                  whole game (tests/scenarios/tour.txt), once
  drag            CPU, as a share of one core, and the p99 of the intervals between presented
                  frames while a piece of level 1 is dragged round the board with xdotool, against
                  the floor presenting one full-screen picture a frame (quadrille_bare_window --draw)
  idle CPU        over --idle-seconds once the start screen is up, and again in level 1 at rest
                  (its guide done, the play button clicked, the intro closed); the floor idles on
                  its one frame
Prints min / median / max of each figure and writes them as JSON to --out for tools/bench-table.py.
"""
import argparse
import json
import math
import os
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TOUR = os.path.join(ROOT, "tests", "scenarios", "tour.txt")
# Places as a share of the window (540 x 960 by default): the start screen's play button, and the
# three-block piece level 1 offers once its guide is done.
PLAY_BUTTON = (0.5, 0.622)
TRAY_PIECE = (0.806, 0.831)
# Level 1's guide done, then home: the play button then resumes level 1 with nothing moving.
GUIDE_DONE = "start 1\nplace 1 4 7\nhome\nquit\n"


def tour_args():
    for line in open(TOUR):
        if line.startswith("# args:"):
            return line[len("# args:"):].split()
    return []


class Run:
    """One process with its stdout read line by line and its resources taken when it ends."""

    def __init__(self, argv, env):
        self.t0 = time.monotonic()
        self.proc = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env)
        self.buffer = b""
        self.rusage = None
        self.frames = []  # the monotonic times of "timing: frame T" lines read so far

    def _lines(self, timeout):
        """Lines as they come, until `timeout` seconds have passed or the output ends."""
        end = time.monotonic() + timeout
        while True:
            while b"\n" in self.buffer:
                line, self.buffer = self.buffer.split(b"\n", 1)
                text = line.decode(errors="replace")
                if text.startswith("timing: frame "):
                    self.frames.append(float(text.rsplit(" ", 1)[1]))
                yield text
            left = end - time.monotonic()
            if left <= 0:
                return
            ready, _, _ = select.select([self.proc.stdout], [], [], left)
            if not ready:
                return
            chunk = os.read(self.proc.stdout.fileno(), 65536)
            if not chunk:
                return
            self.buffer += chunk

    def wait_line(self, prefix, timeout=20.0):
        """The monotonic time printed on the line "timing: PREFIX T", or None."""
        for text in self._lines(timeout):
            if text.startswith("timing: " + prefix + " "):
                return float(text.rsplit(" ", 1)[1])
        return None

    def drain(self, seconds):
        """Reads what the process prints for `seconds` (so its pipe never fills)."""
        for _ in self._lines(seconds):
            pass

    def cpu_seconds(self):
        with open(f"/proc/{self.proc.pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def finish(self, timeout=60.0, stop=True):
        """Ends the process (SIGTERM, the game's quit path) when `stop`, else lets it end by itself
        (killed after `timeout`); returns its peak RSS in MiB, None when it did not exit with 0."""
        if stop:
            # Not Popen.send_signal, which would reap an ended process before wait4 could.
            os.kill(self.proc.pid, signal.SIGTERM)
        end = time.monotonic() + timeout
        while True:
            pid, status, rusage = os.wait4(self.proc.pid, os.WNOHANG)
            if pid:
                self.rusage = rusage
                break
            if time.monotonic() > end:
                os.kill(self.proc.pid, signal.SIGKILL)
            self.drain(0.02)
        self.proc.returncode = os.waitstatus_to_exitcode(status)
        self.proc.stdout.close()
        return self.rusage.ru_maxrss / 1024.0 if self.proc.returncode == 0 else None


def busy_share(run, seconds):
    """CPU time over `seconds` as a share of one core, the process's output read meanwhile."""
    before, t = run.cpu_seconds(), time.monotonic()
    run.drain(seconds)
    return 100.0 * (run.cpu_seconds() - before) / (time.monotonic() - t)


def p99_interval_ms(times):
    gaps = sorted(1000.0 * (b - a) for a, b in zip(times, times[1:]))
    if len(gaps) < 20:
        return None
    return gaps[min(len(gaps) - 1, math.ceil(0.99 * len(gaps)) - 1)]


def window_of(pid, env):
    """The window id and size of `pid`, or None when xdotool is missing or finds none."""
    if not shutil.which("xdotool"):
        return None
    try:
        wid = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(pid)], env=env,
                             capture_output=True, text=True, timeout=10).stdout.split()
        if not wid:
            return None
        geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", wid[0]], env=env,
                                  capture_output=True, text=True, timeout=10).stdout
        size = dict(line.split("=", 1) for line in geometry.split() if "=" in line)
        return wid[0], int(size["WIDTH"]), int(size["HEIGHT"])
    except (subprocess.SubprocessError, KeyError, ValueError):
        return None


def xdotool(env, window, *commands):
    """Runs one xdotool chain of (command, share-x, share-y) moves, clicks and waits."""
    wid, w, h = window
    argv = ["xdotool"]
    for c in commands:
        if c[0] == "move":
            argv += ["mousemove", "--window", wid, str(int(w * c[1])), str(int(h * c[2]))]
        else:
            argv += list(c)
    try:
        subprocess.run(argv, env=env, timeout=600, check=True)
        return True
    except subprocess.SubprocessError:
        return False


def drag_path(seconds):
    """A piece held and moved round the board about 60 times a second, then put back."""
    steps = [("move",) + TRAY_PIECE, ("sleep", "0.1"), ("mousedown", "1"), ("sleep", "0.1")]
    for i in range(int(seconds * 60)):
        a = i / 30.0
        steps += [("move", 0.5 + 0.28 * math.cos(a), 0.45 + 0.16 * math.sin(1.3 * a)), ("sleep", "0.016")]
    return steps + [("move",) + TRAY_PIECE, ("sleep", "0.1"), ("mouseup", "1")]


def stats(values):
    values = [v for v in values if v is not None]
    if not values:
        return None
    return {"min": min(values), "median": statistics.median(values), "max": max(values), "n": len(values)}


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", default=os.path.join(ROOT, "build", "release"))
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--start-runs", type=int, default=11)
    ap.add_argument("--idle-seconds", type=float, default=10.0)
    ap.add_argument("--idle-runs", type=int, default=2, help="runs that also measure idle CPU (the first ones)")
    ap.add_argument("--drag-seconds", type=float, default=5.0)
    ap.add_argument("--display", default=":43")
    ap.add_argument("--xvfb", action="store_true", help="start Xvfb even when DISPLAY is set")
    ap.add_argument("--out", default=os.path.join(ROOT, "build", "bench", "window.json"))
    args = ap.parse_args()

    game = os.path.join(args.build, "quadrille")
    floor = os.path.join(args.build, "bench", "quadrille_bare_window")
    for program in (game, floor):
        if not os.access(program, os.X_OK):
            sys.exit(f"bench-window: {program} is missing; run make build-release first")

    work = tempfile.mkdtemp(prefix="qd-bench-window-")
    env = dict(os.environ, SDL_AUDIODRIVER="dummy", XDG_CACHE_HOME=os.path.join(work, "cache"))
    env.pop("SDL_VIDEODRIVER", None)
    xvfb = None
    if args.xvfb or not os.environ.get("DISPLAY"):
        if not shutil.which("Xvfb"):
            sys.exit("bench-window: no DISPLAY and no Xvfb")
        xvfb = subprocess.Popen(["Xvfb", args.display, "-screen", "0", "1080x1920x24", "-nolisten", "tcp"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        env["DISPLAY"] = args.display
        time.sleep(1.0)
        if xvfb.poll() is not None:
            sys.exit(f"bench-window: Xvfb could not start on {args.display}")

    keys = ("game_first_frame_ms", "game_start_screen_ms", "game_start_screen_cold_ms", "floor_first_frame_ms",
            "start_screen_ratio", "start_screen_cold_ratio", "first_frame_ratio",
            "game_start_peak_mib", "floor_start_peak_mib", "start_peak_over_mib", "game_peak_mib",
            "game_drag_cpu_pct", "floor_draw_cpu_pct", "drag_cpu_ratio", "game_drag_p99_ms", "floor_draw_p99_ms",
            "game_idle_start_pct", "game_idle_level_pct", "floor_idle_pct")
    figures = {k: [] for k in keys}
    renderer = None
    seq = [0]

    def fresh(name):
        seq[0] += 1
        return os.path.join(work, f"{name}{seq[0]}")

    def start(cache):
        """One start of the game on a fresh record: (first frame, start screen) in ms from spawn."""
        e = dict(env, XDG_CACHE_HOME=cache)
        g = Run([game, "--timing", "--data-dir", fresh("fresh")], e)
        first, shown = g.wait_line("first frame"), g.wait_line("start screen")
        g.finish()
        ms = lambda t: None if t is None else 1000.0 * (t - g.t0)
        return ms(first), ms(shown)

    try:
        # A record with level 1's guide done, for the level at rest and the drag.
        script = os.path.join(work, "guide.txt")
        with open(script, "w") as f:
            f.write(GUIDE_DONE)
        rested = os.path.join(work, "rested")
        subprocess.run([game, "--headless", "--script", script, "--data-dir", rested], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
        start(env["XDG_CACHE_HOME"])  # the warm cache: what a first start leaves
        for i in range(args.start_runs):
            first, warm = start(env["XDG_CACHE_HOME"])
            _, cold = start(fresh("cold-cache"))
            f = Run([floor], env)
            floor_first = f.wait_line("first frame")
            for text in f._lines(2.0):
                if text.startswith("renderer: "):
                    renderer = text[len("renderer: "):]
                    break
            f.finish()
            floor_ms = None if floor_first is None else 1000.0 * (floor_first - f.t0)
            figures["game_first_frame_ms"].append(first)
            figures["game_start_screen_ms"].append(warm)
            figures["game_start_screen_cold_ms"].append(cold)
            figures["floor_first_frame_ms"].append(floor_ms)
            if floor_ms:
                for key, value in (("start_screen_ratio", warm), ("start_screen_cold_ratio", cold),
                                   ("first_frame_ratio", first)):
                    if value is not None:
                        figures[key].append(value / floor_ms)
        for i in range(args.runs):
            # memory: 5 s on the start screen, the floor 5 s on its frame
            g = Run([game, "--timing", "--data-dir", fresh("rss")], env)
            g.drain(5.0)
            game_peak = g.finish()
            f = Run([floor, "--seconds", "5"], env)
            floor_peak = f.finish(timeout=30, stop=False)
            figures["game_start_peak_mib"].append(game_peak)
            figures["floor_start_peak_mib"].append(floor_peak)
            if game_peak is not None and floor_peak is not None:
                figures["start_peak_over_mib"].append(game_peak - floor_peak)
            # the tour of the whole game, once
            if i == 0:
                t = Run([game, "--script", TOUR, "--data-dir", fresh("tour")] + tour_args(), env)
                figures["game_peak_mib"].append(t.finish(timeout=300, stop=False))
            # a drag in level 1, then the floor presenting a screenful a frame
            data = fresh("drag")
            shutil.copytree(rested, data)
            g = Run([game, "--timing", "--data-dir", data], env)
            window = window_of(g.proc.pid, env) if g.wait_line("start screen") is not None else None
            if window and xdotool(env, window, ("move",) + PLAY_BUTTON, ("click", "1")):
                g.drain(3.5)  # the intro closes
                before, t, frames = g.cpu_seconds(), time.monotonic(), len(g.frames)
                done = xdotool(env, window, *drag_path(args.drag_seconds))
                g.drain(0.05)
                if done:
                    figures["game_drag_cpu_pct"].append(100.0 * (g.cpu_seconds() - before) /
                                                        (time.monotonic() - t))
                    figures["game_drag_p99_ms"].append(p99_interval_ms(g.frames[frames:]))
            g.finish()
            f = Run([floor, "--draw", "--seconds", str(args.drag_seconds + 2)], env)
            if f.wait_line("first frame") is not None:
                f.drain(1.0)
                frames = len(f.frames)
                figures["floor_draw_cpu_pct"].append(busy_share(f, args.drag_seconds))
                figures["floor_draw_p99_ms"].append(p99_interval_ms(f.frames[frames:]))
            f.finish()
            if figures["game_drag_cpu_pct"] and figures["floor_draw_cpu_pct"] and \
                    len(figures["game_drag_cpu_pct"]) == len(figures["floor_draw_cpu_pct"]):
                figures["drag_cpu_ratio"].append(figures["game_drag_cpu_pct"][-1] /
                                                 max(figures["floor_draw_cpu_pct"][-1], 1e-9))
            # idle: the start screen, then level 1 at rest; the floor on its one frame
            if i >= args.idle_runs:
                continue
            data = fresh("idle")
            shutil.copytree(rested, data)
            g = Run([game, "--timing", "--data-dir", data], env)
            if g.wait_line("start screen") is not None:
                g.drain(1.0)
                figures["game_idle_start_pct"].append(busy_share(g, args.idle_seconds))
                window = window_of(g.proc.pid, env)
                if window and xdotool(env, window, ("move",) + PLAY_BUTTON, ("click", "1")):
                    g.drain(3.0)  # the intro closes
                    figures["game_idle_level_pct"].append(busy_share(g, args.idle_seconds))
            g.finish()
            f = Run([floor, "--seconds", str(args.idle_seconds + 2)], env)
            if f.wait_line("first frame") is not None:
                f.drain(1.0)
                figures["floor_idle_pct"].append(busy_share(f, args.idle_seconds))
            f.finish()
    finally:
        shutil.rmtree(work, ignore_errors=True)
        if xvfb:
            xvfb.terminate()
            xvfb.wait()

    result = {k: stats(v) for k, v in figures.items()}
    os.makedirs(os.path.dirname(args.out), exist_ok=True)
    with open(args.out, "w") as f:
        json.dump({"when": time.strftime("%Y-%m-%d %H:%M:%S"), "runs": args.runs, "start_runs": args.start_runs,
                   "idle_seconds": args.idle_seconds, "drag_seconds": args.drag_seconds, "renderer": renderer,
                   "load": os.getloadavg()[0], "figures": result}, f, indent=1)
    print(f"renderer: {renderer}")
    print(f"{'figure':32} {'min':>9} {'median':>9} {'max':>9}   n")
    for k, s in result.items():
        if s is None:
            print(f"{k:32} {'not measured':>31}")
        else:
            print(f"{k:32} {s['min']:9.2f} {s['median']:9.2f} {s['max']:9.2f}   {s['n']}")
    print(f"written to {args.out}")


if __name__ == "__main__":
    main()
