#!/usr/bin/env bash
# The package step of the test run: builds the Debian package (scripts/package.sh), checks it
# with the Debian tools' own validators (lintian, desktop-file-validate, appstreamcli), installs
# it with apt-get, runs the installed commands, then purges it and checks that none of its
# files is left. Installing needs root (or sudo). Exits non-zero on any failure.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
sudo=""
[ "$(id -u)" -ne 0 ] && sudo=sudo
step() { echo "check-package: $*"; }
fail() { echo "check-package: FAILED: $*" >&2; exit 1; }

start=$(date +%s)
contents=$(mktemp -d)
trap 'rm -rf "$contents"' EXIT
# (Not through /dev/stderr: reopening it would cut a log file that stderr is redirected to.)
"$here/scripts/package.sh" | tee "$contents/package.out"
deb=$(tail -n1 "$contents/package.out")
[ -f "$deb" ] || fail "no package built"

step "lintian $(basename "$deb")"
# Every warning is either mended or overridden with its reason in debian/orvgs.lintian-overrides.
lintian --fail-on error,warning --display-info "$deb" || fail "lintian"

# The desktop files as the package carries them.
dpkg-deb -x "$deb" "$contents"
step "desktop-file-validate"
desktop-file-validate "$contents"/usr/share/applications/*.desktop || fail "desktop-file-validate"
step "appstreamcli validate --no-net"
appstreamcli validate --no-net --pedantic "$contents"/usr/share/metainfo/*.metainfo.xml ||
  fail "appstreamcli validate"

step "apt-get install $deb"
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "$deb" > "$contents.apt.log" 2>&1 ||
  { cat "$contents.apt.log" >&2; fail "apt-get install"; }
installed=$(dpkg-query -L orvgs)

version=$(dpkg-query -W -f='${Version}' orvgs)
out=$(orvgs --version)
[ "$out" = "orvgs $version" ] || fail "orvgs --version says '$out', the package is $version"
step "orvgs --version: $out"
# -platform is honoured by Qt itself, but the program's own no-display check reads only
# QT_QPA_PLATFORM, so without a display the variable must be set too.
docs=$(mktemp -d)
env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen ORVGS_DOCUMENTS="$docs" \
  orvgs -platform offscreen --quit-after 500 -fast || fail "orvgs did not start and quit"
rm -rf "$docs"
step "orvgs -platform offscreen --quit-after 500 -fast: started and quit"
orvgs-dump --help > /dev/null || fail "orvgs-dump --help"
orvgs-sim --version > /dev/null || fail "orvgs-sim --version"
# Without a display: the flasher runs on Qt Core and Serial Port alone.
env -u DISPLAY -u WAYLAND_DISPLAY orvgs-flash --help > /dev/null || fail "orvgs-flash --help"
man -w orvgs-flash > /dev/null || fail "man -w orvgs-flash"
env -u DISPLAY -u WAYLAND_DISPLAY orvgs-pid --help > /dev/null || fail "orvgs-pid --help"
page=$(man -w orvgs-dump) || fail "man -w orvgs-dump"
step "man -w orvgs-dump: $page"
[ -x /usr/libexec/orvgs/ORV_CAM ] || fail "no camera companion in /usr/libexec/orvgs"
# The session file type is known by its first bytes, so a session without its extension is
# one too; a file with the wrong magic is not.
cp "$here/tests/data/sessions/sim-4s.orvs" "$contents/session"
printf 'ORVSESSX' > "$contents/not-session"
for f in session not-session; do
  type=$(gio info -a standard::content-type "$contents/$f" | sed -n 's/.*content-type: //p')
  want=application/x-orvgs-session
  [ "$f" = session ] && [ "$type" != "$want" ] && fail "a session file shows as '$type'"
  [ "$f" = not-session ] && [ "$type" = "$want" ] && fail "a file with the wrong magic shows as a session"
done
step "session file type: $want by its first bytes"

step "apt-get purge orvgs"
DEBIAN_FRONTEND=noninteractive $sudo apt-get purge -y -qq orvgs > "$contents.apt.log" 2>&1 ||
  { cat "$contents.apt.log" >&2; fail "apt-get purge"; }
rm -f "$contents.apt.log"
status=$(dpkg-query -W -f='${Status}' orvgs 2>/dev/null || true)
case "$status" in "" | *not-installed) ;; *) fail "dpkg still has orvgs after the purge: $status" ;; esac
left=()
while IFS= read -r f; do
  # Folders that other packages share stay; anything of ours must be gone.
  if [ -d "$f" ]; then
    case "$f" in */orvgs) left+=("$f") ;; esac
  elif [ -e "$f" ] || [ -L "$f" ]; then
    left+=("$f")
  fi
done <<< "$installed"
[ ${#left[@]} -eq 0 ] || fail "left behind after the purge: ${left[*]}"
step "purged, nothing left behind ($(wc -l <<< "$installed") paths checked); $(( $(date +%s) - start )) s in all"
