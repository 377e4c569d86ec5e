#!/usr/bin/env bash
# Installs the Debian 12 packages the build needs (only those that are missing), then
# configures and builds into ./build. Sourced by run.sh and test.sh; usable on its own.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

packages=(cmake ninja-build g++ pkg-config
          qt6-base-dev qt6-serialport-dev qt6-3d-dev qt6-svg-dev libgl-dev
          libsdl2-dev libopencv-dev libxlsxwriter-dev
          libgtest-dev libgmock-dev libbenchmark-dev
          clang libclang-rt-14-dev
          xvfb xauth imagemagick fonts-noto-cjk unzip)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

build=${ORVGS_BUILD_DIR:-$here/build}
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${ORVGS_BUILD_TYPE:-RelWithDebInfo} >/dev/null
echo "setup: building in $build (log: $build/build.log)"
if ! cmake --build "$build" -j "$(nproc)" > "$build/build.log" 2>&1; then
  tail -n 40 "$build/build.log" >&2
  echo "setup: build failed" >&2
  exit 1
fi
