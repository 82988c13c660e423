#!/usr/bin/env bash
# The level-tuning report: the bot plays every level RUNS times (default 20) with each player
# model (best: the search; casual: a person's play) and each revival policy. Per level and
# player, the win rate, mean placements and fewest placements of a win go to
# build/tune/levels.csv; the plot build/tune/levels.png shows them, win rates above and placements
# below; build/tune/curve.txt holds the table per ten levels and the curve's bounds and goals
# (tools/levels/curve.py). The raw runs (one JSON line each) stay in
# build/tune/runs-<policy>-<revive>.jsonl. Run it as `make tune-levels` (which builds the release
# first); JOBS (default 6) bots run at once, PLAYERS="casual:never" plays one combination only.
set -euo pipefail
cd "$(dirname "$0")/.."

RUNS=${RUNS:-20}
SEED=${SEED:-1}
BIN=${BIN:-build/release/quadrille}
OUT=build/tune
JOBS=${JOBS:-6}
PLAYERS=${PLAYERS:-best:never best:coins casual:never casual:coins}
# the shipped levels: Data/1.json upwards without a gap (the tutorial maps are 10001 and above)
LEVELS=0
while [ -e "assets/Data/$((LEVELS + 1)).json" ]; do LEVELS=$((LEVELS + 1)); done

bash scripts/install-deps.sh --tune
mkdir -p "$OUT"

csv="$OUT/levels.csv"
echo "level,policy,revive,runs,wins,winRate,meanPlacements,fewestToWin" >"$csv"
files=()
for player in $PLAYERS; do
  policy=${player%%:*} revive=${player##*:}
  parts="$OUT/parts-$policy-$revive"
  # one bot per level, JOBS at once; a level's runs do not depend on the other levels
  rm -rf "$parts" && mkdir -p "$parts"
  seq 1 "$LEVELS" | xargs -P "$JOBS" -I{} sh -c \
    '"$0" --headless --bot --levels {} --runs "$1" --seed "$2" --policy "$3" --revive "$4" >"$5/{}.jsonl" 2>"$5/{}.txt"' \
    "$BIN" "$RUNS" "$SEED" "$policy" "$revive" "$parts"
  runs="$OUT/runs-$policy-$revive.jsonl"
  for n in $(seq 1 "$LEVELS"); do cat "$parts/$n.jsonl"; done >"$runs"
  for n in $(seq 1 "$LEVELS"); do cat "$parts/$n.txt"; done >"$OUT/summary-$policy-$revive.txt"
  files+=("$runs")
  jq -rs '
    group_by(.level)[]
    | (map(select(.result == "win")) | map(.placements)) as $wins
    | [.[0].level, .[0].policy, .[0].revive, length, ($wins | length), (($wins | length) / length),
       (map(.placements) | add / length), (if ($wins | length) > 0 then ($wins | min) else "" end)]
    | @csv' "$runs" | tr -d '"' >>"$csv"
done

python3 tools/levels/curve.py report "${files[@]}" | tee "$OUT/curve.txt"

# one file per player for the plot
for player in $PLAYERS; do
  policy=${player%%:*} revive=${player##*:}
  awk -F, -v p="$policy" -v r="$revive" 'NR > 1 && $2 == p && $3 == r' "$csv" >"$OUT/plot-$policy-$revive.csv"
done
series() {  # the plot's lines for one column of the csv
  local column=$1 sep="" style
  for player in $PLAYERS; do
    policy=${player%%:*} revive=${player##*:}
    case $player in
      best:never) style="lw 2 pt 7 ps 0.6 lc rgb '#1f5fa8'" ;;
      best:coins) style="lw 1 pt 5 ps 0.5 dt 2 lc rgb '#7aa6d8'" ;;
      casual:never) style="lw 2 pt 9 ps 0.6 lc rgb '#c0392b'" ;;
      *) style="lw 1 pt 11 ps 0.5 dt 2 lc rgb '#e59866'" ;;
    esac
    printf '%s"%s" using 1:%s with linespoints %s title "%s, revive %s"' \
      "$sep" "$OUT/plot-$policy-$revive.csv" "$column" "$style" "$policy" "$revive"
    sep=", "
  done
}

gnuplot <<GNUPLOT
set terminal pngcairo size 1200,900 font "sans,11"
set output "$OUT/levels.png"
set datafile separator ","
set multiplot layout 2,1 title "Bot over every level: $RUNS runs per level, player and revival"
set key outside top center horizontal
set xtics 10
set mxtics 10
set grid xtics ytics
set xrange [0:$((LEVELS + 1))]
set ylabel "win rate"
set yrange [0:1.05]
plot $(series 6)
set ylabel "mean placements"
set xlabel "level"
set yrange [0:*]
set ytics 10
plot $(series 7), 70 with lines lc rgb "#888888" dt 3 notitle, 12 with lines lc rgb "#888888" dt 3 notitle
unset multiplot
GNUPLOT

echo "wrote $csv, $OUT/curve.txt and $OUT/levels.png"
