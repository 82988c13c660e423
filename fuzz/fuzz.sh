#!/usr/bin/env bash
# Runs the fuzz targets built by the fuzz preset (build/fuzz/fuzz/).
#   fuzz/fuzz.sh run SECONDS JOBS   every target for SECONDS, JOBS targets at a time; new inputs go
#                                   to build/fuzz/corpus/<target>, findings to build/fuzz/findings/<target>
#   fuzz/fuzz.sh replay             every seed and committed input through its target once
# FUZZ_TARGETS="fuzz_prefab fuzz_script" limits either to those targets. A finding's input belongs
# in fuzz/corpus/<target>/ once its fault is fixed, so the replay keeps it fixed.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${FUZZ_BUILD:-build/fuzz}
BIN=$BUILD/fuzz

# Seeds from the shipped assets and the scenario scripts, besides fuzz/corpus/<target>/.
declare -A SEEDS=(
  [fuzz_table_file]="assets/Config"
  [fuzz_map_file]="assets/Data assets/ShapeData"
  [fuzz_player_record]=""
  [fuzz_saved_game]="fuzz/corpus/fuzz_player_record"
  [fuzz_kv_store]=""
  [fuzz_prefab]="assets/UIPrefabs assets/GamePrefabs assets/EffPrefabs assets/Scenes"
  [fuzz_csv_tables]="assets/tables"
  [fuzz_script]="tests/scenarios/[a-z]*.txt"
  [fuzz_remote_config]=""
  [fuzz_analytics_queue]=""
  [fuzz_http_header]=""
  [fuzz_small_readers]=""
  [fuzz_command_line]=""
)
declare -A DICTS=(
  [fuzz_script]=fuzz/script.dict
  [fuzz_prefab]=fuzz/json.dict
  [fuzz_player_record]=fuzz/json.dict
  [fuzz_saved_game]=fuzz/json.dict
  [fuzz_map_file]=fuzz/json.dict
  [fuzz_remote_config]=fuzz/json.dict
)
# The slow targets (a game start per input) first, so a run of many targets ends sooner.
ORDER="fuzz_script fuzz_saved_game fuzz_prefab fuzz_analytics_queue fuzz_kv_store fuzz_table_file
fuzz_csv_tables fuzz_map_file fuzz_player_record fuzz_remote_config fuzz_command_line fuzz_small_readers
fuzz_http_header"
TARGETS=${FUZZ_TARGETS:-$ORDER}

# build/fuzz/seeds/<target>: copies of its seed files, so libFuzzer can read them as a folder.
gather_seeds() {
  local t=$1 seeds=$BUILD/seeds/$1
  rm -rf "$seeds"
  mkdir -p "$seeds"
  local source
  for source in ${SEEDS[$t]}; do
    if [ -d "$source" ]; then
      find "$source" -type f -exec cp -t "$seeds" --backup=numbered {} +
    elif [ -f "$source" ]; then
      cp --backup=numbered "$source" "$seeds/"
    fi
  done
}

for t in $TARGETS; do
  [ -x "$BIN/$t" ] || { echo "fuzz.sh: no $BIN/$t; build the fuzz preset first (make build-fuzz)" >&2; exit 2; }
  gather_seeds "$t"
done

# The committed inputs' folder, when the target has one.
committed() {
  [ -d "fuzz/corpus/$1" ] && echo "fuzz/corpus/$1"
  return 0
}

# Stack traces name functions and lines when the symbolizer is there.
if [ -x /usr/lib/llvm-14/bin/llvm-symbolizer ]; then
  export ASAN_SYMBOLIZER_PATH=/usr/lib/llvm-14/bin/llvm-symbolizer
fi
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}

common_flags() {
  local t=$1
  echo "-rss_limit_mb=4096 -timeout=60 -artifact_prefix=$BUILD/findings/$t/ ${DICTS[$t]:+-dict=${DICTS[$t]}}"
}

case "${1:-}" in
  replay)
    failed=0
    mkdir -p "$BUILD/logs"
    for t in $TARGETS; do
      mkdir -p "$BUILD/findings/$t"
      mapfile -t inputs < <(find "$BUILD/seeds/$t" $(committed "$t") -type f | sort)
      if [ ${#inputs[@]} -eq 0 ]; then
        echo "$t: no inputs"
        continue
      fi
      # shellcheck disable=SC2046
      if "$BIN/$t" $(common_flags "$t") "${inputs[@]}" >"$BUILD/logs/replay-$t.log" 2>&1; then
        echo "$t: ${#inputs[@]} inputs replayed"
      else
        echo "$t: FAILED; the end of its log ($BUILD/logs/replay-$t.log):"
        tail -n 30 "$BUILD/logs/replay-$t.log"
        failed=1
      fi
    done
    exit $failed
    ;;
  run)
    seconds=${2:-300}
    jobs=${3:-4}
    mkdir -p "$BUILD/logs"
    touch "$BUILD/logs/run-started"
    fuzz_one() {
      local t=$1
      mkdir -p "$BUILD/corpus/$t" "$BUILD/findings/$t"
      # shellcheck disable=SC2046
      "$BIN/$t" $(common_flags "$t") -max_total_time="$seconds" -print_final_stats=1 \
        "$BUILD/corpus/$t" "$BUILD/seeds/$t" $(committed "$t") >"$BUILD/logs/$t.log" 2>&1 || true
    }
    running=0
    for t in $TARGETS; do
      if [ "$running" -ge "$jobs" ]; then
        wait -n || true
        running=$((running - 1))
      fi
      echo "fuzzing $t for $seconds s"
      fuzz_one "$t" &
      running=$((running + 1))
    done
    wait
    found=0
    printf '%-22s %12s %8s %8s %8s  %s\n' target runs exec/s cov ft findings
    for t in $TARGETS; do
      log=$BUILD/logs/$t.log
      runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
      speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
      last=$(grep -E '^#[0-9]+' "$log" | tail -n 1 || true)
      cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
      ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
      findings=$(find "$BUILD/findings/$t" -type f -newer "$BUILD/logs/run-started" \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' \
        -o -name 'oom-*' \) | wc -l)
      if grep -q -E '^==[0-9]+== ?ERROR|^SUMMARY: ' "$log"; then findings=$((findings > 0 ? findings : 1)); fi
      [ "$findings" -gt 0 ] && found=1
      printf '%-22s %12s %8s %8s %8s  %s\n' "$t" "${runs:-?}" "${speed:-?}" "${cov:-?}" "${ft:-?}" "$findings"
    done
    [ "$found" -eq 0 ] || echo "findings: see $BUILD/findings/ and $BUILD/logs/"
    exit $found
    ;;
  *)
    sed -n '2,7p' "$0" >&2
    exit 2
    ;;
esac
