#!/usr/bin/env bash
# Checks that the Debian package agrees with the build: the newest debian/changelog entry has
# the version of CMakeLists.txt's project(), and every package of debian/control's
# Build-Depends is named in scripts/debian-packages.txt (the one package list).
# Usage: scripts/check-debian-control.sh [VERSION]   (default: read from CMakeLists.txt)
# With --build-depends it prints the Build-Depends package names, one a line, and exits.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

build_depends() {
  # The field with its continuation lines, without comments, versions and alternatives' tails.
  sed -n '/^Build-Depends:/,/^[A-Z]/p' "$here/debian/control" | sed -e '$d' -e 's/^Build-Depends://' |
    grep -v '^#' | tr ',' '\n' | sed -e 's/|.*//' -e 's/(.*)//' -e 's/\[.*\]//' -e 's/[[:space:]]//g' |
    grep -v '^$'
}
if [ "${1:-}" = --build-depends ]; then
  build_depends | sed 's/^debhelper-compat$/debhelper/'
  exit 0
fi

version=${1:-$(sed -n 's/^project(orvgs VERSION \([0-9.]*\).*/\1/p' "$here/CMakeLists.txt")}
status=0
changelog=$(sed -n '1s/^orvgs (\([^)]*\)).*/\1/p' "$here/debian/changelog")
if [ "$changelog" != "$version" ]; then
  echo "check-debian-control: debian/changelog's newest entry is '$changelog', the build's version is '$version' (add an entry: dch -v $version)"
  status=1
fi

mapfile -t listed < <(sed -e 's/#.*//' -e 's/[[:space:]]//g' "$here/scripts/debian-packages.txt" | grep -v '^$')
count=0
while IFS= read -r p; do
  count=$((count + 1))
  # debhelper-compat is the debhelper package's way of naming its compatibility level.
  [ "$p" = debhelper-compat ] && p=debhelper
  if ! printf '%s\n' "${listed[@]}" | grep -qx "$p"; then
    echo "check-debian-control: Build-Depends names '$p', which scripts/debian-packages.txt does not list"
    status=1
  fi
done < <(build_depends)
[ $status -eq 0 ] && echo "check-debian-control: version $version; $count Build-Depends, all listed"
exit $status
