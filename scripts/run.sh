#!/usr/bin/env bash
# Installs what is missing, builds, starts the flight-controller simulator and the ground
# station with the simulator's port filled in and opened, so live telemetry shows at once.
# Closing the program ends the simulator.
#   scripts/run.sh            on the current display
#   scripts/run.sh --xvfb     on a private virtual display (no screen needed)
#   scripts/run.sh --no-sim   the program alone
# Further arguments go to the program (for example -fast).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
xvfb=0
sim=1
args=()
for a in "$@"; do
  case "$a" in
    --xvfb) xvfb=1 ;;
    --no-sim) sim=0 ;;
    *) args+=("$a") ;;
  esac
done
if [ $xvfb -eq 0 ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no display available: start it with 'scripts/run.sh --xvfb' or set DISPLAY" >&2
  exit 1
fi
"$here/scripts/setup.sh"
build=${ORVGS_BUILD_DIR:-$here/build}

pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT INT TERM

if [ $xvfb -eq 1 ]; then
  display=:$((70 + RANDOM % 20))
  Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
  pids+=($!)
  export DISPLAY=$display
  sleep 1
  # A compositing manager, so that the window shadow can be shown.
  if command -v xcompmgr >/dev/null 2>&1; then
    xcompmgr >/dev/null 2>&1 &
    pids+=($!)
  fi
  echo "run: virtual display $DISPLAY (take a picture with: DISPLAY=$DISPLAY import -window root shot.png)"
fi

port_args=()
sim_bin="$build/tools/sim/orvgs-sim"
if [ $sim -eq 1 ] && [ -x "$sim_bin" ]; then
  link=${ORVGS_SIM_LINK:-/tmp/orvgs-sim-$$}
  "$sim_bin" --link "$link" &
  pids+=($!)
  for _ in $(seq 50); do [ -e "$link" ] && break; sleep 0.1; done
  port_args=(--port "$link" --baud 115200)
  echo "run: simulator on $link"
fi
"$build/src/app/orvgs" "${args[@]}" "${port_args[@]}"
