#!/usr/bin/env bash
# Interface sprites rasterised by SDL_image as the game does, over the board background:
#   tools/ui-contact-sheet.sh [OUT_PREFIX] [SPRITE...]
#       OUT_PREFIX-1x.png (128 px cells) and OUT_PREFIX-small.png (40 px cells, about a top-bar
#       icon on a phone). Defaults: /tmp/ui-art-sheet and assets/Sprites/UI/*.svg.
#   tools/ui-contact-sheet.sh --layout OUT.png LAYOUT.txt [BACKGROUND]
#       a 1080 x 1920 mock-up; LAYOUT.txt lines are "FILE X Y W H" in design pixels, each sprite
#       stretched to its rectangle as the engine draws it, later lines on top. BACKGROUND (SVG or
#       PNG, e.g. a screenshot of the game) defaults to the board background.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="${TMPDIR:-/tmp}/quadrille-ui-contact-sheet"
if [ ! -x "$bin" ] || [ "$root/tools/ui-contact-sheet.cpp" -nt "$bin" ]; then
    # shellcheck disable=SC2046
    c++ -std=c++20 -O2 -o "$bin" "$root/tools/ui-contact-sheet.cpp" $(pkg-config --cflags --libs sdl2 SDL2_image)
fi
bg="$root/assets/Sprites/Board/Background.svg"
if [ "${1:-}" = "--layout" ]; then
    [ $# -eq 3 ] || [ $# -eq 4 ] || { echo "usage: $0 --layout OUT.png LAYOUT.txt [BACKGROUND]" >&2; exit 2; }
    exec "$bin" --layout "$2" 1080 1920 "${4:-$bg}" "$3"
fi
prefix="${1:-/tmp/ui-art-sheet}"
shift || true
if [ $# -eq 0 ]; then set -- "$root"/assets/Sprites/UI/*.svg; fi
"$bin" "$prefix-1x.png" 128 "$bg" "$@"
"$bin" "$prefix-small.png" 40 "$bg" "$@"
