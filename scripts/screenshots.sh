#!/usr/bin/env bash
# Takes screenshots of the main window with each tab selected, under a private Xvfb display
# (ImageMagick's `import -window root`). Usage:
#   scripts/screenshots.sh [build-dir] [out-dir] [settle-ms] [-- extra program arguments]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
out=${2:-$here/screenshots}
settle=${3:-1500}
shift $(( $# > 3 ? 3 : $# ))
[ "${1:-}" = "--" ] && shift
mkdir -p "$out"
display=:$((90 + RANDOM % 9))
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
sleep 1
docs=${ORVGS_DOCUMENTS:-$(mktemp -d)}
# With the simulator attached the pages show live data.
sim_args=()
if [ -x "$build/tools/sim/orvgs-sim" ] && [ "${ORVGS_NO_SIM:-0}" != 1 ]; then
  link=/tmp/orvgs-shots-$$
  "$build/tools/sim/orvgs-sim" --link "$link" --mavlink >/dev/null 2>&1 &
  sim=$!
  trap 'kill $xvfb $sim 2>/dev/null || true' EXIT
  for _ in $(seq 50); do [ -e "$link" ] && break; sleep 0.1; done
  sim_args=(--port "$link" --baud 115200)
fi
DISPLAY=$display ORVGS_DOCUMENTS=$docs "$build/src/app/orvgs" -fast "$@" "${sim_args[@]}" \
  --screenshot-tour "$out" "$settle"
ls "$out"
