#!/usr/bin/env bash
# `make package`: the Debian package of the working tree (tracked files and new ones git does not
# ignore), built from a copy under build/package so the checkout stays clean, then checked:
# lintian (no error or warning, pedantic tags included), desktop-file-validate and appstreamcli.
# The .deb lands in build/. DEB_BUILD_OPTIONS passes through: nocheck skips the tests at build
# time (they are then not even built).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${JOBS:-$(nproc)}"
version="$(dpkg-parsechangelog -S Version)"
work=build/package
tree="$work/quadrille-$version"
rm -rf "$work"
mkdir -p "$tree"
git ls-files -z --cached --others --exclude-standard |
  while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
  tar --null -T - -cf - | tar -xf - -C "$tree"
(cd "$tree" && dpkg-buildpackage -us -uc -j"$jobs")
deb="$work/quadrille_${version}_$(dpkg-architecture -qDEB_HOST_ARCH).deb"
changes="$work/quadrille_${version}_$(dpkg-architecture -qDEB_HOST_ARCH).changes"
cp "$deb" build/

# The checks of what the package installs, on the package's own files.
check="$work/check"
dpkg-deb -x "$deb" "$check"
desktop-file-validate "$check"/usr/share/applications/*.desktop
appstreamcli validate --pedantic --no-net "$check"/usr/share/metainfo/*.metainfo.xml
lintian -EvIL +pedantic --fail-on error,warning,pedantic "$changes"
echo "package: build/$(basename "$deb")"
