#!/usr/bin/env bash
# Installs the Debian 12 packages the build needs (only those that are missing; the list is
# scripts/debian-packages.txt), then configures and builds into ./build. Sourced by run.sh and
# test.sh; usable on its own.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

mapfile -t packages < <(sed -e 's/#.*//' -e 's/[[:space:]]//g' "$here/scripts/debian-packages.txt" | grep -v '^$')

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" \
    > /tmp/orvgs-apt.log 2>&1 || { tail -n 30 /tmp/orvgs-apt.log >&2; echo "setup: apt-get failed" >&2; exit 1; }
fi

build=${ORVGS_BUILD_DIR:-$here/build}
mkdir -p "$build"
if ! cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${ORVGS_BUILD_TYPE:-RelWithDebInfo} \
     > "$build/configure.log" 2>&1; then
  cat "$build/configure.log" >&2
  echo "setup: configure failed (see the message above; the package list is scripts/debian-packages.txt)" >&2
  exit 1
fi
echo "setup: building in $build (log: $build/build.log)"
if ! cmake --build "$build" -j "$(nproc)" > "$build/build.log" 2>&1; then
  tail -n 40 "$build/build.log" >&2
  echo "setup: build failed" >&2
  exit 1
fi
