#!/usr/bin/env bash
# The level-tuning report: the bot plays every level RUNS times (default 20) with each revival
# policy, and the win rate and mean placements per level go to build/tune/levels.csv and, as a
# plot with one line per policy, build/tune/levels.png. The raw runs (one JSON line each) stay in
# build/tune/runs-<policy>.jsonl. Run it as `make tune-levels` (which builds the release first);
# JOBS (default 8) bots run at once, POLICIES="never" plays without revivals only.
set -euo pipefail
cd "$(dirname "$0")/.."

RUNS=${RUNS:-20}
SEED=${SEED:-1}
BIN=${BIN:-build/release/quadrille}
OUT=build/tune
JOBS=${JOBS:-8}
POLICIES=${POLICIES:-never coins}
# the shipped levels: Data/1.json upwards without a gap (the tutorial maps are 10001 and above)
LEVELS=0
while [ -e "assets/Data/$((LEVELS + 1)).json" ]; do LEVELS=$((LEVELS + 1)); done

bash scripts/install-deps.sh --tune
mkdir -p "$OUT"

csv="$OUT/levels.csv"
echo "level,policy,runs,wins,winRate,meanPlacements" >"$csv"
for policy in $POLICIES; do
  # one bot per level, JOBS at once; a level's runs do not depend on the other levels
  rm -rf "$OUT/parts-$policy" && mkdir -p "$OUT/parts-$policy"
  seq 1 "$LEVELS" | xargs -P "$JOBS" -I{} sh -c \
    '"$0" --headless --bot --levels {} --runs "$1" --seed "$2" --revive "$3" >"$4/{}.jsonl" 2>"$4/{}.txt"' \
    "$BIN" "$RUNS" "$SEED" "$policy" "$OUT/parts-$policy"
  for n in $(seq 1 "$LEVELS"); do cat "$OUT/parts-$policy/$n.jsonl"; done >"$OUT/runs-$policy.jsonl"
  for n in $(seq 1 "$LEVELS"); do cat "$OUT/parts-$policy/$n.txt"; done >"$OUT/summary-$policy.txt"
  jq -rs --arg policy "$policy" '
    group_by(.level)[]
    | [.[0].level, $policy, length, (map(select(.result == "win")) | length),
       ((map(select(.result == "win")) | length) / length),
       (map(.placements) | add / length)]
    | @csv' "$OUT/runs-$policy.jsonl" | tr -d '"' >>"$csv"
done

gnuplot <<GNUPLOT
set terminal pngcairo size 1000,600 font "sans,11"
set output "$OUT/levels.png"
set datafile separator ","
set key outside top center horizontal
set title "Bot over every level: $RUNS runs per level and policy"
set xlabel "level"
set xtics 10
set mxtics 10
set ylabel "win rate"
set yrange [0:1.05]
set y2label "mean placements"
set y2tics
set y2range [0:*]
set ytics nomirror
set grid ytics
never = "< awk -F, 'NR > 1 && \$2 == \"never\"' $csv"
coins = "< awk -F, 'NR > 1 && \$2 == \"coins\"' $csv"
plot never using 1:5 axes x1y1 with linespoints lw 2 pt 7 title "win rate, revive never", \
     coins using 1:5 axes x1y1 with linespoints lw 2 pt 5 dt 2 title "win rate, revive coins", \
     never using 1:6 axes x1y2 with linespoints lw 2 pt 6 title "placements, revive never", \
     coins using 1:6 axes x1y2 with linespoints lw 2 pt 4 dt 2 title "placements, revive coins"
GNUPLOT

echo "wrote $csv and $OUT/levels.png"
