#!/usr/bin/env python3
"""The installed game in a real X server, played with the mouse as a person would.

Usage: installed_e2e.py TREE [KEEP]   (KEEP: a folder that gets the window's pictures, for a look)

TREE is an installed tree: the package unpacked with `dpkg -x`, or the install rules run into a
folder (the programs under TREE are found through their absolute install paths). The game is
started from its menu entry's Exec line under Xvfb, with a fresh home and no source tree in reach,
and driven by xdotool alone: the start screen's play button, the guided piece dragged onto the
board. `import` reads the window, which must look like the same moments drawn offscreen by the
same program (a screen that looks otherwise fails). The window then loses the focus, which saves
the level as a phone going to the background would, gets it back, and is closed as a window
manager closes a window (WM_DELETE_WINDOW); the progress must be in the player's data folder.
Where to press comes from the game itself, a headless run of the same program at the same size
(`where`, and the dump's tray and tutorial points).
"""
import ctypes
import glob
import json
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import time

SIZE = (540, 960)  # the window a first start opens
# Normalised RMSE between the window and the offscreen picture of the same moment: the two
# renderers' edges alone come to about 0.03; the guide's hand, never still, adds up to 0.02; a
# screen mid-way (a row still clearing) is further off, and another screen over 0.2.
LOOKS_ALIKE = 0.08
SETTLED_ALIKE = 0.045


def fail(message):
    sys.exit("installed_e2e: " + message)


def installed_program(tree):
    entries = glob.glob(os.path.join(tree, "**", "share", "applications", "*.desktop"), recursive=True)
    if len(entries) != 1:
        fail(f"one menu entry expected under {tree}, found {entries}")
    with open(entries[0], encoding="utf-8") as f:
        lines = [line.strip() for line in f if line.startswith("Exec=")]
    argv = [a for a in shlex.split(lines[0][len("Exec="):]) if not a.startswith("%")]
    program = argv[0]
    inside = os.path.join(tree, program.lstrip("/"))
    if os.path.isabs(program) and os.path.exists(inside):
        argv[0] = inside
    elif not os.path.exists(program):
        fail(f"the menu entry's program {program} is not in {tree}")
    return entries[0], argv


def run_script(argv, data, lines, env, offscreen):
    script = os.path.join(data, "script.txt")
    os.makedirs(data, exist_ok=True)
    with open(script, "w") as f:
        f.write("\n".join(lines) + "\n")
    extra = {"SDL_VIDEODRIVER": "offscreen"} if offscreen else {}
    mode = [] if offscreen else ["--headless"]
    out = subprocess.run(argv + mode + ["--window", f"{SIZE[0]}x{SIZE[1]}", "--data-dir", data, "--script", script],
                         env=dict(env, **extra), capture_output=True, text=True, timeout=120)
    if out.returncode != 0:
        fail(f"the scripted run exited {out.returncode}:\n{out.stderr}")
    return [json.loads(line) for line in out.stdout.splitlines() if line.startswith("{")]


def rmse(a, b):
    r = subprocess.run(["compare", "-metric", "RMSE", a, b, "null:"], capture_output=True, text=True)
    if r.returncode > 1:
        fail("compare: " + r.stderr)
    return float(r.stderr.split("(")[1].split(")")[0])


class X:
    """The few Xlib calls a window manager makes: focus and the close request."""

    def __init__(self, display):
        self.lib = ctypes.cdll.LoadLibrary("libX11.so.6")
        self.lib.XOpenDisplay.restype = ctypes.c_void_p
        self.lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.lib.XInternAtom.restype = ctypes.c_ulong
        self.lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        self.lib.XDefaultRootWindow.restype = ctypes.c_ulong
        self.lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.lib.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
        self.lib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                        ctypes.c_void_p]
        self.lib.XFlush.argtypes = [ctypes.c_void_p]
        self.d = self.lib.XOpenDisplay(display.encode())
        if not self.d:
            fail("cannot open the X display")

    def focus(self, window):
        self.lib.XSetInputFocus(self.d, window, 2, 0)  # RevertToParent, CurrentTime
        self.lib.XFlush(self.d)

    def root(self):
        return self.lib.XDefaultRootWindow(self.d)

    def close(self, window):
        class ClientMessage(ctypes.Structure):
            _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                        ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                        ("format", ctypes.c_int), ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 12)]
        ev = ClientMessage()
        ev.type = 33  # ClientMessage
        ev.window = window
        ev.message_type = self.lib.XInternAtom(self.d, b"WM_PROTOCOLS", 0)
        ev.format = 32
        ev.data[0] = self.lib.XInternAtom(self.d, b"WM_DELETE_WINDOW", 0)
        self.lib.XSendEvent(self.d, window, 0, 0, ctypes.byref(ev))
        self.lib.XFlush(self.d)


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    tree = os.path.abspath(sys.argv[1])
    keep = os.path.abspath(sys.argv[2]) if len(sys.argv) == 3 else None
    entry, argv = installed_program(tree)
    project = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    with open(argv[0], "rb") as f:
        if project.encode() in f.read():
            fail(f"the installed program names the source tree {project}")
    checks = []

    def check(ok, what):
        checks.append((ok, what))
        print(("ok   " if ok else "FAIL ") + what, flush=True)

    with tempfile.TemporaryDirectory(prefix="quadrille-e2e-") as tmp:
        home = os.path.join(tmp, "home")
        os.makedirs(home)
        env = {"PATH": "/usr/bin:/bin", "HOME": home, "LANG": "C.UTF-8", "SDL_AUDIODRIVER": "dummy"}

        # Where a player would press, and what the screen should look like meanwhile.
        probe = run_script(argv, os.path.join(tmp, "probe"),
                           ["where Panel_Start/LevelBtn", "tap Panel_Start/LevelBtn", "wait 3", "dump"], env, False)
        play, dump = probe[0], probe[1]
        piece = dump["tutorial"]["draggable"][0]
        grab, drop = dump["tray"][piece]["screen"], dump["tutorial"]["drop"]
        design = lambda p: f"{p[0] * 1080 / SIZE[0]:.1f} {p[1] * 1920 / SIZE[1]:.1f}"
        ref = {name: os.path.join(tmp, f"ref-{name}.png") for name in ("start", "level", "placed")}
        run_script(argv, os.path.join(tmp, "ref"),
                   [f"screenshot {ref['start']}", "tap Panel_Start/LevelBtn", "wait 3", f"screenshot {ref['level']}",
                    f"drag {design(grab)} {design(drop)} 0.3", "wait 3", f"screenshot {ref['placed']}"], env, True)
        check(rmse(ref["start"], ref["level"]) > LOOKS_ALIKE and rmse(ref["level"], ref["placed"]) > SETTLED_ALIKE,
              "the start screen, the level and the level after the move look apart")

        read, write = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                                pass_fds=(write,), stderr=subprocess.DEVNULL)
        os.close(write)
        display = ":" + os.read(read, 16).decode().strip()
        os.close(read)
        env["DISPLAY"] = display
        run = os.path.join(tmp, "cwd")
        os.makedirs(run)
        game = subprocess.Popen(argv, env=env, cwd=run, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        try:
            xdo = lambda *a: subprocess.run(["xdotool", *map(str, a)], env=env, check=True, capture_output=True,
                                            text=True, timeout=60).stdout
            window = int(xdo("search", "--sync", "--onlyvisible", "--name", "^Quadrille$").split()[0])
            x = X(display)
            x.focus(window)
            shot = os.path.join(tmp, "shot.png")

            def capture(file):
                subprocess.run(["import", "-window", str(window), file], env=env, check=True)

            def looks_like(name, timeout, settled=False):
                # The window gets there (start-up, intro, landing) in its own time. A settled
                # screen is first left to come to rest: two pictures a moment apart alike.
                deadline = time.monotonic() + timeout
                limit = SETTLED_ALIKE if settled else LOOKS_ALIKE
                while True:
                    capture(shot)
                    if settled:
                        time.sleep(0.25)
                        capture(shot + ".next.png")
                        if rmse(shot, shot + ".next.png") > 0.005 and time.monotonic() < deadline:
                            continue
                    distance = rmse(shot, ref[name])
                    if distance < limit or time.monotonic() > deadline:
                        if keep:
                            os.makedirs(keep, exist_ok=True)
                            shutil.copy(shot, os.path.join(keep, f"window-{name}.png"))
                            shutil.copy(ref[name], os.path.join(keep, f"offscreen-{name}.png"))
                        return distance

            d = looks_like("start", 20, settled=True)
            check(d < SETTLED_ALIKE, f"the start screen is shown (distance {d:.3f})")
            xdo("mousemove", "--window", window, play["x"], play["y"])
            xdo("click", "1")
            d = looks_like("level", 10)
            check(d < LOOKS_ALIKE, f"the play button started the level (distance {d:.3f})")
            xdo("mousemove", "--window", window, grab[0], grab[1])
            xdo("mousedown", "1")
            for i in range(1, 16):
                xdo("mousemove", "--window", window, round(grab[0] + (drop[0] - grab[0]) * i / 15),
                    round(grab[1] + (drop[1] - grab[1]) * i / 15))
                time.sleep(0.02)
            xdo("mouseup", "1")
            d = looks_like("placed", 10, settled=True)
            check(d < SETTLED_ALIKE, f"the piece landed where the guide led (distance {d:.3f})")

            prefs = os.path.join(home, ".local", "share", "quadrille", "prefs.json")
            x.focus(x.root())
            # Progress is saved as it changes, so the file is there already: wait for the
            # snapshot of the running level that only the focus loss writes.
            def saved_record():
                try:
                    return json.loads(json.load(open(prefs)).get("PlayerData", "{}"))
                except (OSError, ValueError):
                    return {}
            deadline = time.monotonic() + 10
            record = saved_record()
            while not (record.get("m_levelFile") or {}).get("levelID") and time.monotonic() < deadline:
                time.sleep(0.1)
                record = saved_record()
            check(game.poll() is None and (record.get("m_levelFile") or {}).get("levelID") == "1",
                  "losing the focus saved the running level while the game goes on")
            x.focus(window)
            time.sleep(0.5)
            x.close(window)
            code = game.wait(timeout=30)
            check(code == 0, f"closing the window ends the game normally (exit status {code})")
        finally:
            if game.poll() is None:
                game.kill()
            output = game.communicate()[0]
            xvfb.terminate()
            xvfb.wait()
        saved = json.load(open(os.path.join(home, ".local", "share", "quadrille", "prefs.json")))
        record = json.loads(saved["PlayerData"])
        check(record.get("m_tutorialRecord", {}).get("1") is True, "the guide of level 1 is kept as done")
        check(record.get("m_fixedLevelTarget") == {"Star": 1}, f"the level's targets are saved: {record.get('m_fixedLevelTarget')}")
        check(json.loads(saved.get("Window", "{}")) == {"width": SIZE[0], "height": SIZE[1], "fullscreen": False},
              "the window's size is kept for the next start")
        if output.strip():
            print("the game said:\n" + output)
    failed = sum(1 for ok, _ in checks if not ok)
    print(f"{len(checks) - failed} passed, {failed} failed")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
