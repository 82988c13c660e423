#!/usr/bin/env python3
"""Checks the shipped sound clips as a player would meet them: every sound of the game decodes,
is as long as its moment in play allows, never clips, sits at the common loudness, the streak
series climbs, and the music loops without a seam. sox decodes; the figures are worked out here.

Usage: shipped_sounds.py SOUNDS_DIR"""
import array
import math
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
MUSIC_DURATION = (20.0, 40.0)
PEAK_LIMIT_DB = -1.0
LOUDNESS_SPREAD_DB = 1.5   # each effect within this of the effects' mean
MUSIC_BELOW_DB = (6.0, 10.0)

SOUNDS = sys.argv.pop(1) if len(sys.argv) > 1 else "assets/Sounds"


def db(x):
    return 20 * math.log10(x) if x > 0 else -math.inf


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


class MusicLoop(unittest.TestCase):
    def test_the_last_sample_joins_the_first(self):
        # The step across the join is no bigger than the steps the music takes anyway...
        for c, ch in enumerate(Clip.load(MUSIC).samples):
            with self.subTest(channel=c):
                steps = sorted(abs(ch[i + 1] - ch[i]) for i in range(len(ch) - 1))
                self.assertLessEqual(abs(ch[0] - ch[-1]), steps[int(len(steps) * 0.999)])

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
