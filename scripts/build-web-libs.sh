#!/usr/bin/env bash
# Builds the libraries of the browser build (SDL2, SDL2_image, SDL2_ttf with FreeType and
# HarfBuzz, SDL2_mixer, libmd) with Debian's emscripten from Debian's own source
# packages, into a prefix outside the checkout. The prefix is named by the source versions, the
# emscripten version and this script, so a second build finds it and does nothing.
#
#   scripts/build-web-libs.sh          prints the prefix (the last line of standard output)
#
# QUADRILLE_WEB_CACHE  where prefixes and the source lists live (default ~/.cache/quadrille-web)
# JOBS                 parallel compile jobs (default 4)
#
# The source lines come from the machine's own apt sources (see web/deb-src-lines.py) and live
# in a private apt folder inside the cache: the system's apt configuration is not changed, and
# root is not needed. Emscripten's download-on-demand ports are never used.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
CACHE="${QUADRILLE_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quadrille-web}"
JOBS="${JOBS:-4}"
# Debian's emscripten runs node scripts that need Debian's node modules (acorn).
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"

# Source package → the names this script gives them in the key and in messages.
PACKAGES=(libsdl2 libsdl2-image libsdl2-ttf libsdl2-mixer freetype harfbuzz libmd)

log() { echo "web-libs: $*" >&2; }

command -v emcmake >/dev/null || { log "emscripten is missing (apt-get install emscripten)"; exit 1; }
command -v dpkg-source >/dev/null || { log "dpkg-source is missing (apt-get install dpkg-dev)"; exit 1; }

apt_dir="$CACHE/apt"
mkdir -p "$apt_dir/parts" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
# One build at a time per cache (two checkouts building at once wait for each other).
exec 9>"$CACHE/.lock"
flock 9
APT=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$apt_dir/parts"
     -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
     -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache= -o APT::Sandbox::User="$(id -un)")

# The source lists: derived afresh each run, fetched again when they changed or are a day old.
python3 "$here/web/deb-src-lines.py" >"$apt_dir/deb-src.sources.new"
if ! cmp -s "$apt_dir/deb-src.sources.new" "$apt_dir/parts/deb-src.sources" ||
   [ -z "$(find "$apt_dir/lists" -maxdepth 1 -name '*Sources*' -mmin -1440 -print -quit)" ]; then
  mv "$apt_dir/deb-src.sources.new" "$apt_dir/parts/deb-src.sources"
  log "fetching the source package lists"
  if ! apt-get "${APT[@]}" -qq update >&2; then
    # Offline with lists from before: build from the versions they name.
    [ -n "$(find "$apt_dir/lists" -maxdepth 1 -name '*Sources*' -print -quit)" ] ||
      { log "cannot fetch the source package lists"; exit 1; }
    log "cannot refresh the source package lists; using the ones from before"
  fi
else
  rm -f "$apt_dir/deb-src.sources.new"
fi

# The newest version of a source package in the lists.
newest() {
  local best="" v
  for v in $(apt-cache "${APT[@]}" showsrc --only-source "$1" 2>/dev/null | awk '/^Version:/ {print $2}'); do
    if [ -z "$best" ] || dpkg --compare-versions "$v" gt "$best"; then best="$v"; fi
  done
  [ -n "$best" ] || { log "no source package $1 in the lists"; exit 1; }
  echo "$best"
}

declare -A VERSION
key_text="emscripten=$(dpkg-query -W -f='${Version}' emscripten)"
for p in "${PACKAGES[@]}"; do
  VERSION[$p]="$(newest "$p")"
  key_text+=" $p=${VERSION[$p]}"
done
key_text+=" script=$(cat "$0" | sha256sum | cut -c1-16)"
key="$(echo "$key_text" | sha256sum | cut -c1-16)"
prefix="$CACHE/prefix-$key"
if [ -f "$prefix/.complete" ]; then
  touch "$prefix/.complete"  # in use: see the clean-up below
  echo "$prefix"
  exit 0
fi

log "building into $prefix: $key_text"
work="$CACHE/build-$key"
rm -rf "$CACHE"/build-* "$prefix"  # what a build that died left behind
mkdir -p "$work/src" "$prefix"
cd "$work/src"
specs=()
for p in "${PACKAGES[@]}"; do specs+=("$p=${VERSION[$p]}"); done
apt-get "${APT[@]}" -qq source "${specs[@]}" 2>&1 | grep -v '^dpkg-source: info:' >&2 || true
# The tarballs and signatures are not needed once unpacked.
find . -maxdepth 1 -type f -delete
dir_of() { find "$work/src" -maxdepth 1 -type d -name "$1-[0-9]*" | head -n1; }

export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
OPT_FLAGS="-O2"
cmake_lib() {  # name, source dir, cmake options...
  local name="$1" src="$2"
  shift 2
  log "building $name"
  emcmake cmake -S "$src" -B "$work/build-$name" -G Ninja -Wno-dev \
    -DCMAKE_BUILD_TYPE=Release "-DCMAKE_C_FLAGS=$OPT_FLAGS" "-DCMAKE_CXX_FLAGS=$OPT_FLAGS" \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
    -DBUILD_SHARED_LIBS=OFF "$@" >"$work/$name.configure.log" 2>&1 ||
    { tail -n 40 "$work/$name.configure.log" >&2; exit 1; }
  cmake --build "$work/build-$name" -j "$JOBS" >"$work/$name.build.log" 2>&1 ||
    { tail -n 40 "$work/$name.build.log" >&2; exit 1; }
  cmake --install "$work/build-$name" >/dev/null
}

cmake_lib SDL2 "$(dir_of libsdl2)" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
  -DSDL_THREADS=ON -DSDL_PTHREADS=OFF
cmake_lib freetype "$(dir_of freetype)" -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
  -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
cmake_lib harfbuzz "$(dir_of harfbuzz)" -DHB_HAVE_FREETYPE=ON -DHB_BUILD_SUBSET=OFF -DHB_BUILD_UTILS=OFF \
  -DHB_HAVE_GLIB=OFF -DHB_HAVE_ICU=OFF -DHB_HAVE_GOBJECT=OFF
cmake_lib SDL2_ttf "$(dir_of libsdl2-ttf)" -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=ON -DSDL2TTF_SAMPLES=OFF
cmake_lib SDL2_image "$(dir_of libsdl2-image)" -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_BACKEND_STB=ON \
  -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_DEPS_SHARED=OFF -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_SVG=ON \
  -DSDL2IMAGE_JPG=OFF -DSDL2IMAGE_BMP=OFF -DSDL2IMAGE_GIF=OFF -DSDL2IMAGE_LBM=OFF -DSDL2IMAGE_PCX=OFF \
  -DSDL2IMAGE_PNM=OFF -DSDL2IMAGE_QOI=OFF -DSDL2IMAGE_TGA=OFF -DSDL2IMAGE_XCF=OFF -DSDL2IMAGE_XPM=OFF \
  -DSDL2IMAGE_XV=OFF -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF
cmake_lib SDL2_mixer "$(dir_of libsdl2-mixer)" -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_SAMPLES=OFF \
  -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_VORBIS=STB -DSDL2MIXER_WAVE=ON -DSDL2MIXER_CMD=OFF \
  -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MP3=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF

# libmd, for MD5: plain C, the static library only.
log "building libmd"
md_src="$(dir_of libmd)"
md_build="$work/build-libmd"
mkdir -p "$md_build"
(
  cd "$md_build"
  emconfigure "$md_src/configure" --host=wasm32 --prefix="$prefix" --libdir="$prefix/lib" \
    --disable-shared --enable-static CFLAGS="$OPT_FLAGS" >"$work/libmd.configure.log" 2>&1 ||
    { tail -n 40 "$work/libmd.configure.log" >&2; exit 1; }
  emmake make -j "$JOBS" >"$work/libmd.build.log" 2>&1 && emmake make install >>"$work/libmd.build.log" 2>&1 ||
    { tail -n 40 "$work/libmd.build.log" >&2; exit 1; }
)

rm -rf "$work"
echo "$key_text" >"$prefix/.complete"
# Other prefixes go once no build has used them for a day (one in use by another checkout stays).
for old in "$CACHE"/prefix-*; do
  [ "$old" = "$prefix" ] && continue
  [ -n "$(find "$old/.complete" -newermt '-1 day' 2>/dev/null)" ] || rm -rf "$old"
done
log "done"
echo "$prefix"
