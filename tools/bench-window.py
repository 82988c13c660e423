#!/usr/bin/env python3
"""The windowed figures, the game beside the bare-window floor, under one X server.

    tools/bench-window.py [--build build/release] [--runs 3] [--idle-seconds 10] [--idle-runs 2]
                          [--display :43]
                          [--out build/bench/window.json]

Starts its own Xvfb on --display when DISPLAY is not set (or --xvfb is given), then, run by run,
interleaved game / floor:
  first frame     spawn to the first presented frame ("timing: first frame" on standard output;
                  both programs print the monotonic clock, the clock this script reads)
  start screen    spawn to the game's first complete start screen ("timing: start screen")
  idle CPU        CPU time over --idle-seconds, as a share of one core, once the start screen is
                  up, and again in level 1 at rest (its guide already done, the play button
                  clicked with xdotool, the intro closed); the floor idles on its one frame
  peak RSS        the game's largest resident set over the tour of the whole game
                  (tests/scenarios/tour.txt) and the floor's once its frame is shown
Prints min / median / max of each figure and the ratios to the floor, and writes them as JSON to
--out for tools/bench-table.py.
"""
import argparse
import json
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
# The start screen's play button, as a share of the window (540 x 960 by default).
PLAY_BUTTON = (0.5, 0.622)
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

    def wait_line(self, prefix, timeout=20.0):
        """The monotonic time printed on the line "timing: PREFIX T", or None."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            while b"\n" in self.buffer:
                line, self.buffer = self.buffer.split(b"\n", 1)
                text = line.decode(errors="replace")
                if text.startswith("timing: " + prefix + " "):
                    return float(text.rsplit(" ", 1)[1])
            ready, _, _ = select.select([self.proc.stdout], [], [], max(0.0, end - time.monotonic()))
            if not ready:
                break
            chunk = os.read(self.proc.stdout.fileno(), 4096)
            if not chunk:
                return None
            self.buffer += chunk
        return None

    def cpu_seconds(self):
        with open(f"/proc/{self.proc.pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def finish(self, timeout=60.0, stop=True):
        """Ends the process (SIGTERM, the game's quit path) when `stop`, else lets it end by itself
        (killed after `timeout`); returns its peak RSS in MiB, None when it did not exit with 0."""
        if stop:
            self.proc.send_signal(signal.SIGTERM)
        end = time.monotonic() + timeout
        while True:
            pid, status, rusage = os.wait4(self.proc.pid, os.WNOHANG)
            if pid:
                self.rusage = rusage
                break
            if time.monotonic() > end:
                self.proc.kill()
            time.sleep(0.02)
        self.proc.returncode = os.waitstatus_to_exitcode(status)
        self.proc.stdout.close()
        return self.rusage.ru_maxrss / 1024.0 if self.proc.returncode == 0 else None


def idle_share(run, seconds):
    before, t = run.cpu_seconds(), time.monotonic()
    time.sleep(seconds)
    return 100.0 * (run.cpu_seconds() - before) / (time.monotonic() - t)


def click(pid, fraction, env):
    """Clicks the window of `pid` at a share of its size; False when xdotool is missing or fails."""
    if not shutil.which("xdotool"):
        return False
    try:
        wid = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(pid)], env=env,
                             capture_output=True, text=True, timeout=10).stdout.split()
        if not wid:
            return False
        geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", wid[0]], env=env,
                                  capture_output=True, text=True, timeout=10).stdout
        size = dict(line.split("=", 1) for line in geometry.split() if "=" in line)
        x, y = int(int(size["WIDTH"]) * fraction[0]), int(int(size["HEIGHT"]) * fraction[1])
        subprocess.run(["xdotool", "mousemove", "--window", wid[0], str(x), str(y), "click", "1"], env=env,
                       timeout=10, check=True)
        return True
    except (subprocess.SubprocessError, KeyError, ValueError):
        return False


def stats(values):
    values = [v for v in values if v is not None]
    if not values:
        return None
    return {"min": min(values), "median": statistics.median(values), "max": max(values), "n": len(values)}


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", default=os.path.join(ROOT, "build", "release"))
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--idle-seconds", type=float, default=10.0)
    ap.add_argument("--idle-runs", type=int, default=2, help="runs that also measure idle CPU (the first ones)")
    ap.add_argument("--display", default=":43")
    ap.add_argument("--xvfb", action="store_true", help="start Xvfb even when DISPLAY is set")
    ap.add_argument("--out", default=os.path.join(ROOT, "build", "bench", "window.json"))
    args = ap.parse_args()

    game = os.path.join(args.build, "quadrille")
    floor = os.path.join(args.build, "bench", "quadrille_bare_window")
    for program in (game, floor):
        if not os.access(program, os.X_OK):
            sys.exit(f"bench-window: {program} is missing; run make build-release first")

    env = dict(os.environ, SDL_AUDIODRIVER="dummy")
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

    figures = {k: [] for k in ("game_first_frame_ms", "game_start_screen_ms", "floor_first_frame_ms",
                               "start_screen_ratio", "first_frame_ratio", "game_idle_start_pct",
                               "game_idle_level_pct", "floor_idle_pct", "game_peak_mib", "floor_peak_mib")}
    work = tempfile.mkdtemp(prefix="qd-bench-window-")
    try:
        # A record with level 1's guide done, for the level at rest.
        script = os.path.join(work, "guide.txt")
        with open(script, "w") as f:
            f.write(GUIDE_DONE)
        rested = os.path.join(work, "rested")
        subprocess.run([game, "--headless", "--script", script, "--data-dir", rested], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for i in range(args.runs):
            # start-up: the game on a fresh record, then the floor
            g = Run([game, "--timing", "--data-dir", os.path.join(work, f"fresh{i}")], env)
            first, start = g.wait_line("first frame"), g.wait_line("start screen")
            g.finish()
            f = Run([floor], env)
            floor_first = f.wait_line("first frame")
            figures["floor_peak_mib"].append(f.finish())
            ms = lambda t, run: None if t is None else 1000.0 * (t - run.t0)
            figures["game_first_frame_ms"].append(ms(first, g))
            figures["game_start_screen_ms"].append(ms(start, g))
            figures["floor_first_frame_ms"].append(ms(floor_first, f))
            if start is not None and floor_first is not None:
                figures["start_screen_ratio"].append((start - g.t0) / (floor_first - f.t0))
            if first is not None and floor_first is not None:
                figures["first_frame_ratio"].append((first - g.t0) / (floor_first - f.t0))
            # peak memory over the tour of the whole game, one run
            if i == 0:
                t = Run([game, "--script", TOUR, "--data-dir", os.path.join(work, "tour")] + tour_args(), env)
                figures["game_peak_mib"].append(t.finish(timeout=300, stop=False))
            # idle: the start screen, then level 1 at rest; the floor on its one frame
            if i >= args.idle_runs:
                continue
            data = os.path.join(work, f"idle{i}")
            shutil.copytree(rested, data)
            g = Run([game, "--timing", "--data-dir", data], env)
            if g.wait_line("start screen") is not None:
                time.sleep(1.0)
                figures["game_idle_start_pct"].append(idle_share(g, args.idle_seconds))
                if click(g.proc.pid, PLAY_BUTTON, env):
                    time.sleep(3.0)  # the intro closes
                    figures["game_idle_level_pct"].append(idle_share(g, args.idle_seconds))
            g.finish()
            f = Run([floor, "--seconds", str(args.idle_seconds + 2)], env)
            if f.wait_line("first frame") is not None:
                time.sleep(1.0)
                figures["floor_idle_pct"].append(idle_share(f, args.idle_seconds))
            f.finish()
    finally:
        shutil.rmtree(work, ignore_errors=True)
        if xvfb:
            xvfb.terminate()
            xvfb.wait()

    result = {k: stats(v) for k, v in figures.items()}
    os.makedirs(os.path.dirname(args.out), exist_ok=True)
    with open(args.out, "w") as f:
        json.dump({"when": time.strftime("%Y-%m-%d %H:%M:%S"), "runs": args.runs,
                   "idle_seconds": args.idle_seconds, "figures": result}, f, indent=1)
    print(f"{'figure':32} {'min':>9} {'median':>9} {'max':>9}   n")
    for k, s in result.items():
        if s is None:
            print(f"{k:32} {'not measured':>31}")
        else:
            print(f"{k:32} {s['min']:9.2f} {s['median']:9.2f} {s['max']:9.2f}   {s['n']}")
    print(f"written to {args.out}")


if __name__ == "__main__":
    main()
