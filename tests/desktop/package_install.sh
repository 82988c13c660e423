#!/usr/bin/env bash
# The Debian package installed on this machine and purged again (as root, as CI runs): installed,
# the game starts from its menu entry's program with no source tree in reach, its manual page
# and icons are where the desktop looks; purged, nothing of it is left: the machine's files are
# the ones it had before.
#
#   tests/desktop/package_install.sh build/quadrille_<version>_<arch>.deb
set -euo pipefail
deb="$(realpath "$1")"
if [ "$(id -u)" -ne 0 ]; then
  echo "package_install: installing a package needs root; skipped"
  exit 0
fi
if dpkg-query -W -f='${Status}' quadrille 2>/dev/null | grep -q 'installed'; then
  echo "package_install: quadrille is installed already; purge it first (dpkg --purge quadrille)" >&2
  exit 1
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# What a package may change without owning it: dpkg's own records, logs and caches.
snapshot() {
  local roots=()
  for r in /usr /etc /opt /var/lib /var/games; do [ -d "$r" ] && roots+=("$r"); done
  find "${roots[@]}" -xdev \
    -not -path '/var/lib/dpkg/*' -not -path '/var/lib/apt/*' -not -path '/var/lib/ucf/*' \
    -not -path '/var/cache/*' -not -name 'icon-theme.cache' -not -name 'mimeinfo.cache' \
    -not -path '/usr/share/applications/mimeinfo.cache' 2>/dev/null | sort || true
}
passed=0
failed=0
check() {  # check WHAT COMMAND...
  local what="$1"
  shift
  if "$@" >"$work/out" 2>&1; then
    echo "ok   $what"
    passed=$((passed + 1))
  else
    echo "FAIL $what"
    sed 's/^/     /' "$work/out"
    failed=$((failed + 1))
  fi
}

snapshot >"$work/before"
check "the package installs" dpkg -i "$deb"
exec_line="$(sed -n 's/^Exec=//p' /usr/share/applications/*quadrille*.desktop)"
program="${exec_line%% *}"
check "the menu entry's program is the installed game" test -x "$program"
mkdir -p "$work/home" "$work/run"
check "it starts and ends without a source tree, from an empty home" \
  env -i PATH=/usr/bin:/bin HOME="$work/home" sh -c "cd '$work/run' && '$program' --headless --frames 120"
check "its progress lives in the per-user data folder" test -f "$work/home/.local/share/quadrille/prefs.json"
check "its manual page is found" man -w quadrille
check "its icon is in the theme" test -f /usr/share/icons/hicolor/48x48/apps/example.quadrille.quadrille.png
check "the package purges" dpkg --purge quadrille
snapshot >"$work/after"
check "nothing of it is left on the machine" diff "$work/before" "$work/after"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
