#!/usr/bin/env bash
# Checks that the package list is complete: every file that the configure step of a build found
# (CMake package configurations, libraries, programs) belongs to a Debian package named in
# scripts/debian-packages.txt or to a dependency of one. A machine that happens to have a package
# installed would otherwise hide a missing entry.
# Usage: scripts/check-packages.sh [BUILD_DIR]   (default: ./build). Exit 0 when complete,
# 1 when something is missing (each missing package is printed), 77 when this is no Debian system.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$here/build}
cache="$build/CMakeCache.txt"
[ -f "$cache" ] || { echo "check-packages: no $cache (configure first)" >&2; exit 2; }
command -v dpkg-query >/dev/null && command -v apt-cache >/dev/null || {
  echo "check-packages: not a Debian system, nothing checked"; exit 77; }

# ORVGS_PACKAGE_LIST names another list in the same form (scripts/package.sh checks the
# package build against its Build-Depends).
list=${ORVGS_PACKAGE_LIST:-$here/scripts/debian-packages.txt}
mapfile -t listed < <(sed -e 's/#.*//' -e 's/[[:space:]]//g' "$list" | grep -v '^$')

# Everything the listed packages pull in (hard dependencies only, as --no-install-recommends does).
closure=$(apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks \
            --no-replaces --no-enhances "${listed[@]}" 2>/dev/null |
          sed -n -e 's/^\([^ <][^ ]*\)$/\1/p' -e 's/^ *\(Pre\)\{0,1\}Depends: \([^<][^ ]*\)$/\2/p' |
          sed 's/:any$//' | sort -u)

# Files the configure step found: package configuration folders, libraries and programs.
files=()
while IFS= read -r line; do
  value=${line#*=}
  case "$line" in
    # The build tool is the one the user chose to build with (make, ninja, ...): whatever it is,
    # it is already installed, and nothing of the program depends on which one it is.
    CMAKE_MAKE_PROGRAM:*) ;;
    *_DIR:PATH=/*)
      cfg=$(ls "$value"/*[Cc]onfig.cmake 2>/dev/null | head -n1 || true)
      [ -n "$cfg" ] && files+=("$cfg") ;;
    *:FILEPATH=/*)
      [ -f "$value" ] && files+=("$value") ;;
  esac
done < <(grep -E '^[A-Za-z0-9_.+-]+:(PATH|FILEPATH)=/' "$cache")

# Owners of all candidate paths in one dpkg query ("/lib" and "/usr/lib" are one folder here).
declare -A owner=()
candidates=()
for f in "${files[@]}"; do
  r=$(readlink -f "$f")
  candidates+=("$f" "$r" "${f#/usr}" "${r#/usr}")
done
while IFS= read -r line; do
  pkgs=${line%%: /*}
  path=${line#*: }
  owner[$path]=$(cut -d: -f1 <<<"${pkgs%%,*}")
done < <(dpkg-query -S "${candidates[@]}" 2>/dev/null || true)

declare -A reported=()
status=0
checked=0
for f in "${files[@]}"; do
  r=$(readlink -f "$f")
  o=""
  for c in "$f" "$r" "${f#/usr}" "${r#/usr}"; do
    [ -n "${owner[$c]:-}" ] && { o=${owner[$c]}; break; }
  done
  [ -z "$o" ] && continue  # not from a package (built here, or a local install)
  checked=$((checked + 1))
  if ! grep -qx "$o" <<<"$closure"; then
    if [ -z "${reported[$o]:-}" ]; then
      echo "check-packages: $f comes from '$o', which ${list#"$here/"} neither names nor pulls in"
      reported[$o]=1
    fi
    status=1
  fi
done
[ $status -eq 0 ] && echo "check-packages: $checked found files, all from listed packages or their dependencies"
exit $status
