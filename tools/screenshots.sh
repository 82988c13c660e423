#!/usr/bin/env bash
# Pictures of every window built so far, in each interface language and screen shape, through the
# release build in an offscreen SDL window, with one contact sheet per window (ImageMagick's
# montage, when installed) for a look side by side.
#
#   tools/screenshots.sh [OUT]        (default build/screenshots)
#   LANGS="en zh" SIZES="540x960" tools/screenshots.sh
#
# Pictures: OUT/<lang>-<size>/<window>.png; sheets: OUT/sheet-<window>.png (rows: languages,
# columns: sizes). Needs `make build-release` first.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$root/build/screenshots}"
game="${GAME:-$root/build/release/quadrille}"
langs="${LANGS:-en zh ru pt}"
sizes="${SIZES:-540x960 540x1260 720x960}"
[[ -x "$game" ]] || { echo "no game at $game: run make build-release" >&2; exit 2; }
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The settings window from home, the level list, then in a level: the pause settings, the skin
# window, and the level in the other skin.
cat >"$work/settings.txt" <<'EOF'
tap Panel_Start/SettingBtn
wait 0.5
screenshot @/settings.png
tap Panel_Setting/CloseBtn
wait 0.5
tap Panel_Start/MenuBtn
wait 0.6
screenshot @/level-list.png
back
wait 0.5
start 3
wait 2
tap Panel_Game/PauseBtn
wait 0.5
screenshot @/settings-game.png
tap Panel_Setting/ContinueBtn
wait 0.5
tap Panel_Game/SkinMenuBtn
wait 0.5
screenshot @/skin.png
tap Panel_Skin/SkinBtn1
wait 0.3
tap Panel_Skin/CloseBtn
wait 0.5
screenshot @/game-other-skin.png
EOF

# A new player's first level: its guide (no developer trays).
cat >"$work/tutorial.txt" <<'EOF'
tap Panel_Start/LevelBtn
wait 2.5
screenshot @/tutorial.png
EOF

# The revival video of the desktop's simulated advert network.
cat >"$work/video.txt" <<'EOF'
start 3
place 0 1 4
place 1 4 1
place 2 4 7
place 0 7 1
place 1 7 4
wait 2.7
video
wait 1
screenshot @/video.png
EOF

# Start screen, coin window and tip over it, level intro, in-game screen, coin
# window in a level, then level 3 lost: out of moves, failure.
cat >"$work/home_and_fail.txt" <<'EOF'
wait 0.5
screenshot @/start.png
tap Panel_Start/CoinBtn
wait 0.6
screenshot @/coin-home.png
video
wait 0.6
screenshot @/tip.png
tap Panel_PopUp/OK
back
start 3
wait 0.7
screenshot @/intro.png
wait 1.5
screenshot @/game.png
tap Panel_Game/CoinBtn
wait 0.6
screenshot @/coin-game.png
back
place 0 1 4
place 1 4 1
place 2 4 7
place 0 7 1
place 1 7 4
wait 2.7
screenshot @/out-of-moves.png
giveup
wait 0.5
screenshot @/fail.png
EOF

# Level 6 won with one piece: the success pop-up, then its reward coins on their way to the
# balance over the pop-up.
cat >"$work/success.txt" <<'EOF'
start 6
place 0 5 5
wait 3.2
screenshot @/success.png
tap Panel_GameOverPopUp/NextBtn
wait 1.1
screenshot @/success-coins.png
EOF

run() {  # run SCRIPT DIR LANG SIZE SHAPES
    sed "s#@#$2#g" "$work/$1" >"$work/run.txt"
    rm -rf "$work/data"
    SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "$game" --script "$work/run.txt" \
        --data-dir "$work/data" --lang "$3" --window "$4" --seed 1 ${5:+--debug-shapes "$5"} "${@:6}" >/dev/null ||
        echo "warning: $1 in $3 at $4 exited $?" >&2
}

for lang in $langs; do
    for size in $sizes; do
        dir="$out/$lang-$size"
        mkdir -p "$dir"
        run home_and_fail.txt "$dir" "$lang" "$size" 1,1,1,1,1,11 --ad-fill 0
        run settings.txt "$dir" "$lang" "$size" 1,1,1
        run success.txt "$dir" "$lang" "$size" 1,1,1,1,1,1
        run tutorial.txt "$dir" "$lang" "$size" ""
        run video.txt "$dir" "$lang" "$size" 1,1,1,1,1,11 --ad-fill 1
    done
done

if command -v montage >/dev/null; then
    for shot in "$out/$(set -- $langs; echo "$1")-$(set -- $sizes; echo "$1")"/*.png; do
        name="$(basename "$shot" .png)"
        files=()
        for lang in $langs; do
            for size in $sizes; do files+=("$out/$lang-$size/$name.png"); done
        done
        montage "${files[@]}" -geometry 360x480+6+6 -tile "$(wc -w <<<"$sizes")x" -background '#444' \
            "$out/sheet-$name.png"
    done
fi
echo "pictures in $out"
