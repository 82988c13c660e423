#!/usr/bin/env bash
# Writes short generated tones to assets/Sounds/<name>.ogg, one per sound name of the game, to
# stand in until the real clips arrive. Needs sox (scripts/install-deps.sh installs it).
set -euo pipefail
cd "$(dirname "$0")/.."
out=assets/Sounds
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$out"

# note NAME SECONDS SYNTH-ARGS...: one segment, faded in and out so it does not click.
note() {
    local name=$1 len=$2
    shift 2
    sox -q -n -r 44100 -c 1 "$tmp/$name.wav" synth "$len" "$@" fade q 0.005 "$len" 0.04
}
# clip NAME SEGMENT...: the segments one after another, encoded as a small Ogg Vorbis file.
clip() {
    local name=$1
    shift
    local parts=()
    for p in "$@"; do parts+=("$tmp/$p.wav"); done
    sox -q "${parts[@]}" -C 0 "$out/$name.ogg" gain -n -6
}

note tap 0.07 sine 1320
clip ButtonTap tap

note set 0.12 pluck 523
clip SetBlock set

note back 0.18 sine 660-330
clip ReturnBlock back

note l1 0.12 pluck 659
note l2 0.22 pluck 880
clip RemoveBlocks_line l1 l2

note s1 0.1 pluck 523
note s2 0.1 pluck 659
note s3 0.25 pluck 784
clip RemoveBlocks_squre s1 s2 s3

note w1 0.15 sine 523
note w2 0.15 sine 659
note w3 0.15 sine 784
note w4 0.45 sine 1047
clip GameOver w1 w2 w3 w4

note f1 0.25 sine 440
note f2 0.25 sine 370
note f3 0.4 sine 294
clip NoMoreMoves f1 f2 f3

for i in 0 1 2 3; do
    freq=$((587 + i * 147))
    note "k$i" 0.2 pluck "$freq"
    clip "Streak_$i" "k$i"
done

# A quiet looping pad for the music source.
sox -q -n -r 44100 -c 1 "$tmp/pad.wav" synth 4 sine 220 sine 277 sine 330 remix - fade q 0.5 4 0.5
sox -q "$tmp/pad.wav" -C 0 "$out/background_map.ogg" gain -n -18

ls -l "$out"
