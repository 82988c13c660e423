#!/usr/bin/env bash
# Installs the Debian packages the game and its tests need; does nothing when all are present.
# Optional tools come with a flag: --tune adds gnuplot for the level-tuning report; --web adds the
# browser build's (emscripten, the source-package tools, the icon rasteriser) and its test's
# (chromium, and node with npm where the machine has none).
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git python3
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev
  nlohmann-json3-dev libtweeny-dev libcpp-httplib-dev libcli11-dev
  libspdlog-dev libfmt-dev libssl-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  sox jq tzdata clang-format
  fonts-noto-cjk python3-fonttools
)
if [ "${1:-}" = "--tune" ]; then
  PACKAGES+=(gnuplot-nox)
fi
if [ "${1:-}" = "--web" ]; then
  PACKAGES+=(emscripten dpkg-dev librsvg2-bin chromium)
  command -v npm >/dev/null || PACKAGES+=(nodejs npm)
fi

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
