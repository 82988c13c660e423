#!/usr/bin/env python3
"""The level-curve check (tools/levels/curve.py) on made-up bot runs: it names every level that
breaks a bound, spares the tutorials, and `check` fails the build through a stand-in binary.
The shipped levels themselves are checked by CI on the release build."""
import stat
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tools" / "levels"))
import curve  # noqa: E402

TUTORIALS = {1, 2}


def runs(level, policy, placements, wins=None):
    """One run per entry of `placements`; `wins` marks the won ones (all by default)."""
    wins = [True] * len(placements) if wins is None else wins
    return [{"level": level, "policy": policy, "revive": "never", "placements": p,
             "result": "win" if w else "fail", "gameSeconds": 1.0} for p, w in zip(placements, wins)]


def levels(best, casual=None):
    """Runs of levels 1.. with the given mean placements for the best player (a spread of +-2);
    `casual` gives the casual player's runs of a level as (placements, won) pairs."""
    out = []
    for i, mean in enumerate(best, start=1):
        out += runs(i, "best", [mean - 2, mean, mean + 2])
        played = (casual or {}).get(i, [(mean + 10, True), (mean + 12, True)])
        out += runs(i, "casual", [p for p, _ in played], [w for _, w in played])
    return out


class Violations(unittest.TestCase):
    def broken(self, all_runs):
        return curve.violations(curve.summarise(all_runs), TUTORIALS)

    def test_a_curve_within_the_bounds_passes(self):
        self.assertEqual(self.broken(levels([10, 12, 30, 35, 40, 28])), [])

    def test_each_broken_bound_is_named(self):
        cases = [
            ("too long", levels([30, 30, 30, 71, 35]), ["level 4: the best player's mean is 71.0"]),
            ("too short", levels([30, 30, 11, 35, 40]), ["level 3: the best player's mean is 11.0"]),
            ("median", levels([30, 30, 20, 20, 20]), ["the median of the best player's means is 20.0"]),
            ("casual too quick", levels([30, 30, 30, 35], {4: [(7, True), (40, True)]}),
                ["level 4: the casual player wins in 7 placements"]),
            # a failure after few placements is no quick win
            ("a quick failure", levels([30, 30, 30, 35], {4: [(3, False), (40, True)]}), []),
        ]
        for name, all_runs, expected in cases:
            with self.subTest(name):
                broken = self.broken(all_runs)
                self.assertEqual(len(broken), len(expected), broken)
                for text, start in zip(broken, expected):
                    self.assertTrue(text.startswith(start), text)

    def test_tutorials_are_spared_and_a_missing_player_is_an_error(self):
        self.assertEqual(self.broken(levels([3, 90, 30, 35], {1: [(2, True)]})), [])
        best_only = [r for r in levels([30, 30, 30]) if r["policy"] == "best"]
        self.assertEqual(len(self.broken(best_only)), 1)


class Check(unittest.TestCase):
    """`curve.py check` plays every shipped level through the binary it is given."""

    def run_check(self, placements_of_level):
        with tempfile.TemporaryDirectory() as tmp:
            fake = Path(tmp) / "quadrille"
            # a shell script: a few hundred of them start in well under a second
            cases = "".join(f"  {level}) placements={p} ;;\n" for level, p in placements_of_level.items())
            fake.write_text(
                "#!/bin/sh\n"
                "while [ $# -gt 0 ]; do\n"
                '  case $1 in --levels) level=$2 ;; --policy) policy=$2 ;; --runs) n=$2 ;; --seed) seed=$2 ;; esac\n'
                "  shift\n"
                "done\n"
                "placements=30\n"
                f"case $level in\n{cases}esac\n"
                "i=0\n"
                "while [ $i -lt $n ]; do\n"
                '  echo "{\\"level\\":$level,\\"seed\\":$((seed + i)),\\"policy\\":\\"$policy\\",'
                '\\"revive\\":\\"never\\",\\"result\\":\\"win\\",\\"placements\\":$placements,'
                '\\"gameSeconds\\":1.0}"\n'
                "  i=$((i + 1))\n"
                "done\n")
            fake.chmod(fake.stat().st_mode | stat.S_IEXEC)
            return subprocess.run([sys.executable, str(ROOT / "tools" / "levels" / "curve.py"), "check", str(fake),
                                   "--jobs", "2", "--runs", "3"], capture_output=True, text=True, check=False)

    def test_passes_and_fails_on_the_runs_it_reads(self):
        ok = self.run_check({})
        self.assertEqual(ok.returncode, 0, ok.stderr)
        self.assertIn("within the bounds", ok.stdout)
        long_level = self.run_check({7: 80})
        self.assertEqual(long_level.returncode, 1, long_level.stdout)
        self.assertIn("level 7: the best player's mean is 80.0", long_level.stderr)


if __name__ == "__main__":
    unittest.main(verbosity=1)
