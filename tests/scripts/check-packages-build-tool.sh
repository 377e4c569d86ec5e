#!/usr/bin/env bash
# The package check looks at what the program needs, not at the build tool that runs the build:
# a build folder made with the Makefiles generator (CMAKE_MAKE_PROGRAM = /usr/bin/gmake, from
# the package "make", which the list does not name) passes like one made with Ninja.
# Usage: check-packages-build-tool.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src=$1
build=$2
command -v dpkg-query >/dev/null || { echo "not a Debian system"; exit 77; }
tool=$(command -v gmake || command -v make || true)
[ -n "$tool" ] || { echo "no make program installed to stand for the user's choice"; exit 77; }
dpkg-query -S "$(readlink -f "$tool")" >/dev/null 2>&1 || { echo "$tool is from no package"; exit 77; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
sed "s|^CMAKE_MAKE_PROGRAM:FILEPATH=.*|CMAKE_MAKE_PROGRAM:FILEPATH=$tool|" \
  "$build/CMakeCache.txt" >"$scratch/CMakeCache.txt"
grep -qx "CMAKE_MAKE_PROGRAM:FILEPATH=$tool" "$scratch/CMakeCache.txt"
"$src/scripts/check-packages.sh" "$scratch"
