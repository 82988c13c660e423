#!/usr/bin/env bash
# Installs the Debian packages the game and its tests need; does nothing when all are present.
# Optional tools come with a flag: --tune adds gnuplot for the level-tuning report; --package adds
# what `make package` and the installed game's test in a real X server need (debhelper, lintian,
# the desktop-entry and AppStream validators, Xvfb and xdotool); --web the browser build's
# (emscripten, the source-package tools, the icon rasteriser) and its test's (chromium, and node
# with npm where the machine has none); --fuzz Debian's clang 14 with its runtime (libFuzzer and
# the sanitizers) for the fuzz preset.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git python3
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev
  nlohmann-json3-dev libtweeny-dev libcpp-httplib-dev libcli11-dev
  libspdlog-dev libfmt-dev libmd-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  sox jq tzdata clang-format imagemagick
  fonts-noto-cjk python3-fonttools
)
for flag in "$@"; do
  case "$flag" in
    --tune) PACKAGES+=(gnuplot-nox) ;;
    --package)
      PACKAGES+=(debhelper dpkg-dev fakeroot lintian desktop-file-utils appstream
                 xvfb xauth xdotool) ;;
    --web)
      PACKAGES+=(emscripten dpkg-dev librsvg2-bin chromium)
      command -v npm >/dev/null || PACKAGES+=(nodejs npm) ;;
    --fuzz) PACKAGES+=(clang-14 libclang-rt-14-dev llvm-14) ;;
    *) echo "install-deps.sh: unknown flag $flag (--tune, --package, --web, --fuzz)" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
