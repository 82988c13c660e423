#!/usr/bin/env python3
"""Checks the shipped sound clips as a player would meet them: every sound of the game decodes,
is as long as its moment in play allows, never clips, sits at the common loudness, the streak
series climbs, the music is long and varied and loops without a seam, and the loudest moment of
play stays below full scale. sox decodes; the figures are worked out here.

Usage: shipped_sounds.py SOUNDS_DIR"""
import array
import heapq
import itertools
import math
import operator
import os
import subprocess
import sys
import unittest

RATE = 44100
# name: (shortest, longest) in seconds
DURATIONS = {
    "ButtonTap": (0.02, 0.08),
    "SetBlock": (0.10, 0.15),
    "ReturnBlock": (0.12, 0.35),
    "RemoveBlocks_line": (0.30, 0.50),
    "RemoveBlocks_squre": (0.30, 0.70),
    "GameOver": (0.50, 1.20),
    "NoMoreMoves": (0.40, 1.20),
    "Streak_0": (0.20, 0.80),
    "Streak_1": (0.20, 0.80),
    "Streak_2": (0.20, 0.80),
    "Streak_3": (0.20, 0.80),
}
MUSIC = "background_map"
MUSIC_DURATION = (90.0, 130.0)
MUSIC_MAX_BYTES = 1_500_000
PEAK_LIMIT_DB = -1.0
# Clips one drop can set off in the same frame (one streak sound at a time); the mixer adds them
# and the music with no limiter. An audio callback may fall between two of the calls, starting
# the later ones a mixer buffer (1024 frames, as the game opens it) behind.
TOGETHER = ["SetBlock", "RemoveBlocks_line", "RemoveBlocks_squre"]
TOGETHER_ONE_OF = [f"Streak_{i}" for i in range(4)]
MIXER_BUFFER = 1024
MIX_PEAK_LIMIT_DB = -1.0
LOUDNESS_SPREAD_DB = 1.5   # each effect within this of the effects' mean
MUSIC_BELOW_DB = (6.0, 10.0)

SOUNDS = sys.argv.pop(1) if len(sys.argv) > 1 else "assets/Sounds"


def db(x):
    return 20 * math.log10(x) if x > 0 else -math.inf


def correlation(a, b):
    ma, mb = sum(a) / len(a), sum(b) / len(b)
    ab = sum((x - ma) * (y - mb) for x, y in zip(a, b))
    return ab / math.sqrt(sum((x - ma) ** 2 for x in a) * sum((y - mb) ** 2 for y in b))


def rms_db(values):
    return db(math.sqrt(sum(v * v for v in values) / len(values)))


class Clip:
    """A decoded clip: its rate and its samples, one list per channel."""
    _cache = {}

    @classmethod
    def load(cls, name):
        if name not in cls._cache:
            cls._cache[name] = cls(os.path.join(SOUNDS, name + ".ogg"))
        return cls._cache[name]

    def __init__(self, path):
        def soxi(flag):
            r = subprocess.run(["soxi", flag, path], capture_output=True, text=True)
            if r.returncode != 0:
                raise AssertionError(f"{path} does not decode: {r.stderr.strip()}")
            return r.stdout.strip()
        self.path = path
        self.rate = int(soxi("-r"))
        self.channels = int(soxi("-c"))
        r = subprocess.run(["sox", path, "-t", "f32", "-"], capture_output=True)
        if r.returncode != 0 or not r.stdout:
            raise AssertionError(f"{path} does not decode: {r.stderr.decode().strip()}")
        data = array.array("f")
        data.frombytes(r.stdout)
        self.samples = [data[c::self.channels] for c in range(self.channels)]
        self.seconds = len(self.samples[0]) / self.rate

    def peak_db(self):
        return db(max(max(abs(v) for v in ch) for ch in self.samples))

    def sounding_rms_db(self, window=0.01, within_db=30.0):
        """RMS over the span from the first to the last 10 ms window within 30 dB of the loudest."""
        n = max(1, int(window * self.rate))
        energy = [sum(sum(v * v for v in ch[i:i + n]) for ch in self.samples) for i in range(0, len(self.samples[0]), n)]
        loud = [i for i, e in enumerate(energy) if e > 0 and db(e) >= db(max(energy)) - within_db]
        first, last = loud[0], loud[-1]
        span = sum(energy[first:last + 1])
        count = sum(min(n, len(self.samples[0]) - i * n) for i in range(first, last + 1)) * self.channels
        return db(math.sqrt(span / count))

    def rough_frequency(self):
        """sox's zero-crossing estimate of the clip's pitch."""
        r = subprocess.run(["sox", self.path, "-n", "stat"], capture_output=True, text=True)
        for line in r.stderr.splitlines():
            if line.startswith("Rough   frequency:"):
                return float(line.split(":")[1])
        raise AssertionError(f"no frequency estimate for {self.path}")


class EveryClip(unittest.TestCase):
    def test_every_sound_decodes_at_its_length(self):
        for name, (lo, hi) in [*DURATIONS.items(), (MUSIC, MUSIC_DURATION)]:
            with self.subTest(name):
                clip = Clip.load(name)
                self.assertEqual(clip.rate, RATE)
                self.assertIn(clip.channels, (1, 2) if name == MUSIC else (1,))
                self.assertTrue(lo <= clip.seconds <= hi, f"{clip.seconds:.3f} s not in [{lo}, {hi}]")

    def test_no_clip_reaches_full_scale(self):
        for name in [*DURATIONS, MUSIC]:
            with self.subTest(name):
                self.assertLessEqual(Clip.load(name).peak_db(), PEAK_LIMIT_DB)


class Loudness(unittest.TestCase):
    def test_effects_share_one_loudness_and_the_music_sits_below(self):
        levels = {name: Clip.load(name).sounding_rms_db() for name in DURATIONS}
        mean = sum(levels.values()) / len(levels)
        for name, level in levels.items():
            with self.subTest(name):
                self.assertLessEqual(abs(level - mean), LOUDNESS_SPREAD_DB, f"{level:.2f} dB against {mean:.2f} dB")
        music = rms_db([v for ch in Clip.load(MUSIC).samples for v in ch])
        lo, hi = MUSIC_BELOW_DB
        self.assertTrue(lo <= mean - music <= hi, f"music {music:.2f} dB, effects {mean:.2f} dB")

    def test_the_streak_series_rises(self):
        pitches = [Clip.load(f"Streak_{i}").rough_frequency() for i in range(4)]
        self.assertEqual(pitches, sorted(set(pitches)), pitches)


class Headroom(unittest.TestCase):
    def test_a_clearing_drop_over_the_music_stays_below_full_scale(self):
        # Mono clips play on both channels; the music may be at its loudest sample anywhere.
        music = max(max(abs(v) for v in ch) for ch in Clip.load(MUSIC).samples)
        base = [Clip.load(n).samples[0] for n in TOGETHER]
        worst, at = 0.0, None
        for one in TOGETHER_ONE_OF:
            clips = base + [Clip.load(one).samples[0]]
            for late in itertools.product((0, MIXER_BUFFER), repeat=len(clips) - 1):
                starts = (0, *late)
                total = [0.0] * max(len(c) + s for c, s in zip(clips, starts))
                for clip, start in zip(clips, starts):
                    for i, v in enumerate(clip, start):
                        total[i] += v
                peak = max(map(abs, total))
                if peak > worst:
                    worst, at = peak, (one, starts)
        self.assertLessEqual(db(worst + music), MIX_PEAK_LIMIT_DB,
                             f"{' + '.join(TOGETHER)} + {at[0]} started at {at[1]} frames over the music")


class MusicLoop(unittest.TestCase):
    def test_the_music_is_no_short_loop_played_over(self):
        # The loudness contour in 0.1 s steps never comes back as a copy of itself: a shorter
        # loop repeated would match its own contour one period later.
        clip = Clip.load(MUSIC)
        n = clip.rate // 10
        mono = [sum(vs) for vs in zip(*clip.samples)]
        contour = [math.log10(sum(v * v for v in mono[i:i + n]) / n + 1e-12)
                   for i in range(0, len(mono) - n + 1, n)]
        for lag in range(50, len(contour) // 2 + 1):  # from 5 s up to half the piece
            r = correlation(contour[:-lag], contour[lag:])
            self.assertLess(r, 0.8, f"the music {lag / 10:.1f} s on matches itself (r = {r:.2f})")

    def test_the_music_is_small_enough_to_ship(self):
        size = os.path.getsize(Clip.load(MUSIC).path)
        self.assertLessEqual(size, MUSIC_MAX_BYTES, f"{size} bytes")

    def test_the_last_sample_joins_the_first(self):
        # The step across the join is no bigger than the steps the music takes anyway...
        for c, ch in enumerate(Clip.load(MUSIC).samples):
            with self.subTest(channel=c):
                n = len(ch) - 1
                steps = map(abs, map(operator.sub, ch[1:], ch[:-1]))
                usual = heapq.nlargest(n - int(n * 0.999), steps)[-1]  # the 99.9th percentile
                self.assertLessEqual(abs(ch[0] - ch[-1]), usual)

    def test_the_loop_plays_on_through_the_join(self):
        # ...and the music neither fades out before the end nor in after the start.
        n = RATE // 20
        for c, ch in enumerate(Clip.load(MUSIC).samples):
            with self.subTest(channel=c):
                whole = rms_db(ch)
                for edge, part in (("last", ch[-n:]), ("first", ch[:n])):
                    self.assertLess(abs(rms_db(part) - whole), 10.0,
                                    f"{edge} 50 ms at {rms_db(part):.1f} dB, the loop at {whole:.1f} dB")

if __name__ == "__main__":
    unittest.main()
