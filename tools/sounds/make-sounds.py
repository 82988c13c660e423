#!/usr/bin/env python3
"""Synthesises every sound of the game with sox and writes them to assets/Sounds/<name>.ogg.

Nothing is sampled: each clip is built from sox's own oscillators and noise, mixed, normalised
to one loudness and encoded as Ogg Vorbis. sox runs in repeatable mode without dither, so two
runs decode to the same samples. Run it as `make sounds` (or tools/sounds/make-sounds.py [DIR]).
"""
import itertools
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile

RATE = 44100
# RMS of each effect's sounding part (within 30 dB of its peak), in dBFS; the music sits below.
# The level leaves room for the loudest moment of play (see TOGETHER) to stay under the ceiling.
EFFECT_RMS_DB = -22.0
MUSIC_BELOW_DB = 8.0
PEAK_LIMIT_DB = -1.0
# Clips that start in one frame: a drop that clears a line and a square on a streak (one streak
# sound at a time). The mixer adds them to the music sample by sample with no limiter, so their
# peaks together with the music's stay below full scale. Within a frame, an audio callback may
# fall between two of them, starting the later ones one mixer buffer behind.
TOGETHER = ["SetBlock", "RemoveBlocks_line", "RemoveBlocks_squre"]
TOGETHER_ONE_OF = [f"Streak_{i}" for i in range(4)]
MIXER_BUFFER = 1024  # sample frames, as the game opens the mixer
MIX_PEAK_LIMIT_DB = -1.0
EFFECT_QUALITY = 2  # Vorbis quality (-1..10): effects are short, so a cleaner encode costs little
MUSIC_QUALITY = 2  # a lower quality puts its coding noise across the loop's join as a click

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TMP = tempfile.mkdtemp(prefix="quadrille-sounds-")
_count = 0


def sox(*args):
    """Runs sox repeatably (fixed noise seed, no dither); a clipped sample is an error."""
    r = subprocess.run(["sox", "-R", "-D", "-V2", *map(str, args)], capture_output=True, text=True)
    if r.returncode != 0 or "clipped" in r.stderr:
        sys.exit("sox " + " ".join(map(str, args)) + "\n" + r.stderr)
    return r.stderr


def new_file():
    global _count
    _count += 1
    return os.path.join(TMP, f"{_count}.wav")


FLOAT = ["-e", "floating-point", "-b", "32"]


def samples(seconds):
    return int(round(seconds * RATE))


def hz(note):
    """Frequency of a note name such as "C5" or "F#4" (A4 = 440 Hz)."""
    m = re.fullmatch(r"([A-G])(#|b)?(-?\d)", note)
    step = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}[m.group(1)]
    step += {"#": 1, "b": -1, None: 0}[m.group(2)]
    midi = 12 * (int(m.group(3)) + 1) + step
    return 440.0 * 2 ** ((midi - 69) / 12)


def tone(freq, dur, wave="sine", attack=0.003, decay=0.0, release=0.01, channels=1, effects=()):
    """One oscillator (or noise) of `dur` seconds: a half-sine attack, an exponential decay of
    `decay` dB per second and a half-sine release into silence. `freq` is a number, a sox sweep
    ("1500/700") or, for several channels, a list with one entry per channel."""
    out = new_file()
    freqs = freq if isinstance(freq, list) else [freq] * channels
    synth = []
    for f in freqs:
        synth += [wave] if "noise" in wave else [wave, f if isinstance(f, str) else f"{f:.4f}"]
    if "noise" in wave:
        effects = ["gain", "-6", *effects]  # full-scale noise would overshoot its filters
    length = samples(dur)
    chain = ["synth", f"{length}s", *synth, *effects]
    if decay > 0:
        # A log fade falls 100 dB over its length: stretch it so the note falls `decay` dB/s.
        span = max(length, samples(100.0 / decay))
        chain = ["synth", f"{span}s", *synth, *effects, "fade", "l", "0", f"{span}s", f"{span}s",
                 "trim", "0", f"{length}s"]
    chain += ["fade", "h", f"{samples(attack)}s", f"{length}s", f"{samples(release)}s"]
    # The rate and channels go before -n: after it they would ask for a resampled output.
    sox("-r", RATE, "-c", len(freqs), "-n", *FLOAT, out, *chain)
    return out


def bell(freq, dur, partials, attack=0.005, release=0.04, effects=()):
    """A struck tone: `partials` are (frequency ratio, amplitude, decay in dB/s)."""
    return mix([(0, tone(freq * r, dur, attack=attack, decay=d, release=release, effects=effects), a)
                for r, a, d in partials])


def pan(path, left, right):
    out = new_file()
    sox(path, *FLOAT, out, "remix", f"1v{left}", f"1v{right}")
    return out


def mix(events, effects=()):
    """Mixes (start seconds, file, volume) events into one file, each starting at its time."""
    # Scaled so that even all peaks together stay in range; the clip is normalised at the end.
    # The scale is set once for all events, so the groups of a long mix keep their balance.
    scale = 1.0 / max(1.0, sum(v for _, _, v in events))
    return _mix([(s, f, v * scale) for s, f, v in events], effects)


def _mix(events, effects):
    events = sorted(events, key=lambda e: e[0])
    if len(events) > 8:  # mix in groups, so no file is padded to the whole length at once
        groups = [events[i:i + 8] for i in range(0, len(events), 8)]
        return _mix([(g[0][0], _mix([(s - g[0][0], f, v) for s, f, v in g], ()), 1.0) for g in groups],
                    effects)
    args = []
    for start, path, volume in events:
        if samples(start) > 0:
            padded = new_file()
            sox(path, *FLOAT, padded, "pad", f"{samples(start)}s")
            path = padded
        args += ["-v", f"{volume:.5f}", path]
    out = new_file()
    if len(events) == 1:
        sox(*args, *FLOAT, out, *effects)
    else:
        sox("-m", *args, *FLOAT, out, *effects)
    return out


def figure(text, key):
    """A figure of sox's stats effect (the first column: overall for several channels)."""
    m = re.search(rf"^{re.escape(key)}\s+(-?[\d.]+|-inf)", text, re.M)
    return float(m.group(1)) if m and m.group(1) != "-inf" else -math.inf


def stat(path, key, *effects):
    return figure(sox(path, "-n", *effects, "stats"), key)


def mixed_peak(paths):
    """The peak in dBFS of the clips started together, each at its own level."""
    quiet = 1.0 / len(paths)  # the sum may pass full scale: measure it scaled down
    text = sox("-m", *[a for p in paths for a in ("-v", f"{quiet}", p)], "-n", "stats")
    return figure(text, "Pk lev dB") - 20 * math.log10(quiet)


def sounding_rms(path):
    """RMS in dBFS over the part of the clip within 30 dB of its peak."""
    peak = stat(path, "Pk lev dB")
    trim = ["silence", "1", "1s", "-30d"]
    return peak + stat(path, "RMS lev dB", "gain", "-n", *trim, "reverse", *trim, "reverse")


def encode(path, name, target_db, measure, quality, out_dir):
    gain = target_db - measure(path)
    if stat(path, "Pk lev dB") + gain > PEAK_LIMIT_DB - 0.5:
        sys.exit(f"{name}: too peaky for {target_db} dB RMS; lower the target or soften the clip")
    out = os.path.join(out_dir, name + ".ogg")
    # The encoder keeps more or less of a short, quiet clip depending on its level: encode again
    # until the encoded clip is at the level.
    for _ in range(4):
        sox(path, "-r", RATE, "-C", quality, out, "gain", f"{gain:.3f}")
        miss = target_db - measure(out)
        if abs(miss) < 0.25:
            break
        gain += miss / 2
    peak = stat(out, "Pk lev dB")
    if peak > PEAK_LIMIT_DB:
        sys.exit(f"{name}: the encoded clip peaks at {peak} dBFS")
    seconds = float(subprocess.run(["soxi", "-D", out], capture_output=True, text=True).stdout)
    print(f"{name:20} {seconds:6.3f} s  {measure(out):6.2f} dB RMS  peak {peak:6.2f} dBFS  "
          f"{os.path.getsize(out):6} bytes")


# ---- the effects

BELL = [(1, 1.0, 40), (2, 0.35, 90), (3, 0.12, 150), (4.2, 0.05, 260)]
SOFT = [(1, 1.0, 30), (2, 0.25, 60), (3, 0.08, 100)]


def button_tap():
    pop = tone("1500/700", 0.05, attack=0.001, decay=650, release=0.008)
    body = tone("3000/1400", 0.02, attack=0.001, decay=1500, release=0.005)
    click = tone(0, 0.006, wave="pinknoise", attack=0.0005, decay=3000, release=0.002,
                 effects=["lowpass", "3000"])
    return mix([(0, pop, 1.0), (0, body, 0.12), (0, click, 0.25)], effects=["lowpass", "6000"])


def set_block():
    thud = tone("190/120", 0.13, attack=0.003, decay=260, release=0.02)
    knock = tone(780, 0.13, attack=0.003, decay=650, release=0.02)
    grain = tone(1240, 0.13, attack=0.003, decay=950, release=0.02)
    pitch = tone(hz("C5"), 0.13, attack=0.003, decay=240, release=0.03)
    contact = tone(0, 0.014, wave="pinknoise", attack=0.0005, decay=1800, release=0.004,
                   effects=["lowpass", "2500"])
    return mix([(0, thud, 1.0), (0, knock, 0.45), (0, grain, 0.18), (0, pitch, 0.22),
                (0, contact, 0.35)], effects=["lowpass", "5000"])


def return_block():
    # Three noise bands one after another, high to low: the ear hears one swish falling away.
    bands = [(0.00, 2600), (0.05, 1600), (0.10, 950)]
    events = [(t, tone(0, 0.12, wave="pinknoise", attack=0.05, release=0.07,
                       effects=["bandpass", str(f), "0.8o", "bandpass", str(f), "0.8o"]), 1.0)
              for t, f in bands]
    events.append((0.01, tone("880/520", 0.2, attack=0.04, release=0.12), 0.12))
    return mix(events, effects=["lowpass", "5000"])


def remove_line():
    notes = ["G5", "C6", "E6", "G6"]
    length = 0.42
    events = [(0.045 * i, bell(hz(n), length - 0.045 * i, BELL, release=0.08), 0.6) for i, n in enumerate(notes)]
    sparkle = tone(0, 0.25, wave="whitenoise", attack=0.06, release=0.18,
                   effects=["bandpass", "7000", "1o"])
    return mix(events + [(0.05, sparkle, 0.05)])


def remove_square():
    length = 0.55
    chord = ["C5", "E5", "G5", "C6"]
    events = [(0.012 * i, bell(hz(n), length - 0.012 * i, BELL, release=0.1), 0.45) for i, n in enumerate(chord)]
    events += [(0.07 + 0.03 * i, bell(hz(n), length - 0.07 - 0.03 * i, BELL, release=0.1), 0.25)
               for i, n in enumerate(["E6", "G6", "C7"])]
    events.append((0, tone(hz("C4"), length, attack=0.004, decay=20, release=0.1), 0.35))
    return mix(events)


def streak(level):
    """The same rising triad, a scale step higher per level and a layer richer."""
    root = hz(["C5", "D5", "E5", "G5"][level])
    length = 0.40 + 0.04 * level
    partials = [(1, 1.0, 40), (2, 0.3 + 0.1 * level, 90), (3, 0.1 + 0.05 * level, 150)]
    events = [(0.07 * i, bell(root * 2 ** (s / 12), length - 0.07 * i, partials, release=0.08), 0.5)
              for i, s in enumerate([0, 4, 7])]
    # Each level adds a ringing note above the last: the octave, its third, its fifth.
    for step, s in enumerate([12, 16, 19][:level]):
        t = 0.21 + 0.04 * step
        events.append((t, bell(root * 2 ** (s / 12), length - t, partials, release=0.08), 0.3))
    return mix(events)


def no_more_moves():
    soft = ["lowpass", "2500"]
    uh = bell(hz("G5"), 0.3, SOFT, attack=0.02, release=0.06, effects=soft)
    oh = mix([(0, tone([f"{hz('E5'):.2f}/{hz('E5') * 0.97:.2f}"], 0.45, attack=0.02, decay=12,
                       release=0.12, effects=soft), 1.0),
              (0, tone([f"{2 * hz('E5'):.2f}/{2 * hz('E5') * 0.97:.2f}"], 0.45, attack=0.02, decay=40,
                       release=0.12, effects=soft), 0.2)])
    return mix([(0, uh, 0.6), (0.28, oh, 0.6)])


def game_over():
    # A falling run that lands on the home chord: the end of a level, so it resolves warmly.
    run = ["A5", "G5", "E5", "D5"]
    length = 0.9
    events = [(0.09 * i, bell(hz(n), 0.32, SOFT, release=0.12), 0.45) for i, n in enumerate(run)]
    land = 0.36
    # The chord's top note rings out over the rest.
    events += [(land + 0.015 * i, bell(hz(n), length - land - 0.015 * i, SOFT, release=0.22), v)
               for i, (n, v) in enumerate([("C5", 0.35), ("E5", 0.35), ("G5", 0.35), ("C6", 1.14)])]
    events.append((land, tone(hz("C4"), length - land, attack=0.005, decay=9, release=0.22), 0.4))
    return mix(events)


# ---- the music: 32 bars in C major at 75 beats a minute, in four sections of eight bars

BEAT = 0.8
BAR = 4 * BEAT
EIGHTH = BEAT / 2
TAIL = 5.0  # the reverb's ring past the last bar, wrapped onto the start


def notes(text):
    """"E5@0 G5@2:4" -> [(eighth, note, eighths held)]: the eighth within its chord and, for the
    held voice, how long it sounds; a plucked note rings on as it will."""
    out = []
    for word in text.split():
        m = re.fullmatch(r"([A-G][#b]?-?\d)@(\d+)(?::(\d+))?", word)
        out.append((int(m.group(2)), m.group(1), int(m.group(3) or 0)))
    return out


# Each section names the instrument and volume of its parts; its chords are (bars, bass, pad
# notes, lead, second voice). The theme comes back climbing higher over a held voice; the answer
# moves the tune to the held voice over an arpeggio; the interlude thins to chimes and leads home.
SECTIONS = [
    dict(lead=("pluck", 0.16), second=None, arp=None, bass=("bar", 0.22), pad=0.07, chords=[
        (2, "C3", "E4 G4 C5 D5", "E5@0 G5@2 A5@4 G5@7 E5@8 D5@10", ""),
        (2, "A2", "E4 G4 A4 C5", "C6@0 A5@2 G5@4 E5@6 G5@8 A5@11", ""),
        (2, "F2", "F4 A4 C5 G5", "A5@0 C6@2 D6@4 C6@6 A5@8 G5@10 A5@12", ""),
        (2, "G2", "D4 G4 B4 E5", "G5@0 D6@2 B5@4 A5@6 G5@8 D5@11 E5@12", ""),
    ]),
    dict(lead=("flute", 0.11), second=None, arp=("pluck", 0.075), bass=("halves", 0.18), pad=0.06,
         chords=[
        (2, "F2", "F4 A4 C5 G5", "C5@0:3 D5@3:1 E5@4:4 A5@8:4 G5@12:4", ""),
        (2, "E2", "D4 G4 B4 E5", "G5@0:3 E5@3:1 D5@4:4 B4@8:4 D5@12:4", ""),
        (2, "D2", "F4 A4 C5 D5", "F5@0:3 E5@3:1 D5@4:4 A4@8:3 C5@11:1 D5@12:4", ""),
        (2, "G2", "D4 G4 B4 D5", "B4@0:4 D5@4:4 G5@8:6", ""),
    ]),
    dict(lead=("pluck", 0.15), second=("flute", 0.06), arp=None, bass=("bar", 0.22), pad=0.07,
         chords=[
        (2, "C3", "E4 G4 C5 D5", "E5@0 G5@2 A5@4 C6@6 D6@7 E6@8 D6@10 C6@12", "C5@0:8 D5@8:8"),
        (2, "A2", "E4 G4 A4 C5", "A5@0 C6@2 E6@4 D6@6 C6@8 A5@10 G5@12", "E5@0:8 C5@8:8"),
        (2, "F2", "F4 A4 C5 G5", "F5@0 A5@2 C6@4 D6@6 C6@8 A5@10 G5@11 A5@12", "A4@0:8 C5@8:8"),
        (2, "G2", "D4 G4 B4 E5", "B5@0 A5@2 G5@4 D5@6 E5@8 G5@10", "B4@0:8 D5@8:8"),
    ]),
    dict(lead=("chime", 0.11), second=("flute", 0.07), arp=None, bass=("long", 0.17), pad=0.06,
         chords=[
        (2, "A2", "E4 G4 A4 C5", "A5@0 E6@2 C6@4 E6@6 G6@8 E6@10 C6@12", "C5@0:6 E5@6:10"),
        (2, "F2", "F4 A4 C5 G5", "F5@0 C6@2 A5@4 C6@6 E6@8 C6@10 A5@12", "F5@0:6 E5@6:4 C5@10:6"),
        (2, "E2", "E4 G4 C5 D5", "E5@0 C6@2 G5@4 C6@6 D6@8 C6@10 G5@12", "G4@0:6 C5@6:10"),
        (1, "D2", "F4 A4 C5 D5", "D6@0 A5@2 F5@4 A5@6", "D5@0:8"),
        (1, "G2", "D4 G4 B4 D5", "B5@0 G5@2 D5@4 G5@6", "B4@0:4 D5@4:4"),
    ]),
]
ARP = [(0, 0), (2, 1), (3, 2), (4, 3), (6, 2), (8, 1), (10, 2), (11, 3), (12, 1), (14, 2)]
LOOP = sum(bars for s in SECTIONS for bars, *_ in s["chords"]) * BAR


def pad_tone(note, seconds):
    f = hz(note)  # the two channels a hair apart: a slow, wide beating
    return tone([f, f * 1.004], seconds, wave="triangle", attack=1.4, release=1.8, channels=2,
                effects=["lowpass", "1300"])


def bass_tone(freq, seconds, decay):
    return pan(tone(freq, seconds, attack=0.03, decay=decay, release=0.8), 0.6, 0.6)


def voice(kind, note, eighths, index):
    """One note of a melodic part, stereo; `index` counts the part's notes, for their placing."""
    f = hz(note)
    if kind == "flute":  # a held, breathy sine, slowly beating between the channels
        seconds = eighths * EIGHTH + 0.3
        body = tone([f, f * 1.003], seconds, attack=0.12, release=0.4, channels=2)
        over = tone([2 * f, 2 * f * 1.003], seconds, attack=0.12, release=0.4, channels=2)
        return mix([(0, body, 1.0), (0, over, 0.08)], effects=["tremolo", "4.5", "8"])
    if kind == "pluck":
        pluck = bell(f, 1.6, [(1, 1.0, 24), (4, 0.12, 70), (2, 0.1, 50)], attack=0.004,
                     release=0.3, effects=["lowpass", "4000"])
        return pan(pluck, *((0.8, 0.5) if index % 2 == 0 else (0.5, 0.8)))
    # A chime: a music-box tone that rings long, wandering across the stereo field.
    chime = bell(f, 2.4, [(1, 1.0, 16), (2, 0.22, 40), (3, 0.07, 70), (4.2, 0.04, 140)],
                 attack=0.003, release=0.5, effects=["lowpass", "5000"])
    side = (index % 4) / 3
    return pan(chime, 0.85 - 0.35 * side, 0.5 + 0.35 * side)


def accent(eighth):
    """Notes on the beat a touch louder than those between."""
    return 1.0 if eighth % 2 == 0 else 0.82


def background():
    events = []
    start = 0.0
    for section in SECTIONS:
        for bars, bass, pad, lead, second in section["chords"]:
            length = bars * BAR
            for n in pad.split():
                events.append((start, pad_tone(n, length + 1.6), section["pad"]))
            style, level = section["bass"]
            if style == "bar":
                hits = [(b * BAR, hz(bass), BAR + 1.0, 7) for b in range(bars)]
            elif style == "halves":  # the root, then its fifth on the third beat
                hits = [(b * BAR + h * 2 * BEAT, hz(bass) * 2 ** (7 * h / 12), 2 * BEAT + 0.8, 9)
                        for b in range(bars) for h in (0, 1)]
            else:
                hits = [(0, hz(bass), length + 1.0, 4)]
            events += [(start + t, bass_tone(f, s, d), level) for t, f, s, d in hits]
            for part, text in ((section["lead"], lead), (section["second"], second)):
                if part:
                    kind, level = part
                    for i, (eighth, n, held) in enumerate(notes(text)):
                        events.append((start + eighth * EIGHTH, voice(kind, n, held, i),
                                       level * accent(eighth)))
            if section["arp"]:
                kind, level = section["arp"]
                tones = pad.split()
                for i, (eighth, k) in enumerate(a for a in ARP if a[0] < 8 * bars):
                    events.append((start + eighth * EIGHTH, voice(kind, tones[k], 0, i),
                                   level * accent(eighth)))
            start += length
    full = mix(events, effects=["pad", "0", f"{TAIL}", "reverb", "45", "50", "90", "100", "12"])
    # What rings past the end wraps onto the start, so the loop joins without a seam.
    body, tail = new_file(), new_file()
    sox(full, *FLOAT, body, "trim", "0", f"{samples(LOOP)}s")
    sox(full, *FLOAT, tail, "trim", f"{samples(LOOP)}s")
    out = new_file()
    sox("-m", "-v", "1", body, "-v", "1", tail, *FLOAT, out, "trim", "0", f"{samples(LOOP)}s")
    return out


def music_rms(path):
    return stat(path, "RMS lev dB")


def loudest_moment(out_dir):
    """The peak in dBFS, at most, of the clips of TOGETHER over the music: each clip set off at
    once or one mixer buffer late, over the music's loudest sample."""
    path = lambda name: os.path.join(out_dir, name + ".ogg")
    late = {}
    for name in TOGETHER + TOGETHER_ONE_OF:
        late[name] = new_file()
        sox(path(name), *FLOAT, late[name], "pad", f"{MIXER_BUFFER}s")
    worst = -math.inf
    for one in TOGETHER_ONE_OF:
        names = TOGETHER + [one]
        for delayed in itertools.product((False, True), repeat=len(names) - 1):
            paths = [path(names[0])] + [late[n] if d else path(n) for n, d in zip(names[1:], delayed)]
            worst = max(worst, mixed_peak(paths))
    music = stat(path("background_map"), "Pk lev dB")
    return 20 * math.log10(10 ** (worst / 20) + 10 ** (music / 20))


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "assets", "Sounds")
    os.makedirs(out_dir, exist_ok=True)
    try:
        effects = {
            "ButtonTap": button_tap,
            "SetBlock": set_block,
            "ReturnBlock": return_block,
            "RemoveBlocks_line": remove_line,
            "RemoveBlocks_squre": remove_square,
            "GameOver": game_over,
            "NoMoreMoves": no_more_moves,
            **{f"Streak_{i}": (lambda i=i: streak(i)) for i in range(4)},
        }
        for name, make in effects.items():
            encode(make(), name, EFFECT_RMS_DB, sounding_rms, EFFECT_QUALITY, out_dir)
        encode(background(), "background_map", EFFECT_RMS_DB - MUSIC_BELOW_DB, music_rms,
               MUSIC_QUALITY, out_dir)
        peak = loudest_moment(out_dir)
        print(f"{' + '.join(TOGETHER)} + a streak over the music: peak {peak:.2f} dBFS at most")
        if peak > MIX_PEAK_LIMIT_DB:
            sys.exit(f"the loudest moment of play peaks at {peak:.2f} dBFS: lower EFFECT_RMS_DB")
    finally:
        shutil.rmtree(TMP, ignore_errors=True)
    total = sum(os.path.getsize(os.path.join(out_dir, f)) for f in os.listdir(out_dir) if f.endswith(".ogg"))
    print(f"total {total} bytes")


if __name__ == "__main__":
    main()
