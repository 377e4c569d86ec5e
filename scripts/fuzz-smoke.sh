#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each of them for a short while.
# Usage: scripts/fuzz-smoke.sh [seconds per target, default 30]
# A long run outside CI counts executions instead: FUZZ_RUNS=10000000 scripts/fuzz-smoke.sh
# (each target then runs until it has executed that many inputs, however long it takes).
# Build folder: $FUZZ_BUILD_DIR, else build-fuzz at the top of the work tree.
# Needs clang and its runtime libraries (Debian: clang libclang-rt-14-dev).
set -euo pipefail

seconds="${1:-30}"
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -eq 0 ]; then
  echo "usage: $0 [seconds per target]" >&2
  exit 2
fi

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${FUZZ_BUILD_DIR:-$root/build-fuzz}"

generator=()
if [ ! -f "$build/CMakeCache.txt" ] && command -v ninja >/dev/null 2>&1; then
  generator=(-G Ninja)
fi
CC=clang CXX=clang++ cmake -S "$root" -B "$build" "${generator[@]}" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_FUZZ=ON -DBUILD_GUI=OFF -DBUILD_BENCH=OFF

targets=()
for src in "$root"/fuzz/*.cpp; do
  targets+=("$(basename "$src" .cpp)")
done
# FUZZ_TARGETS="fuzz_ini fuzz_chart_file" picks some of them.
if [ -n "${FUZZ_TARGETS:-}" ]; then read -ra targets <<<"$FUZZ_TARGETS"; fi
if [ "${#targets[@]}" -eq 0 ]; then
  echo "no fuzz targets in $root/fuzz" >&2
  exit 1
fi
cmake --build "$build" --parallel "${FUZZ_JOBS:-2}" --target "${targets[@]}"

# Seed: the example downlink stream behind a header that turns the sum check, the flight
# waves and user frame 1 on and cuts the stream into chunks of 7, 1, 56 and 4096 bytes.
seed_dir="$build/fuzz-seeds"
mkdir -p "$seed_dir"
example_hex="$(grep -v '^#' "$root/tests/data/dump/examples.hex" | tr -d ' \r\n')"
printf '%b' "\\x03\\x01\\x07\\x01\\x38\\x00$(sed 's/../\\x&/g' <<<"$example_hex")" \
  >"$seed_dir/examples"
# Seed for the MAVLink decoder: a heartbeat and an optical-flow message with good checksums.
printf '%b' "\\x07\\x01\\x34\\x00\\x01$(sed 's/../\\x&/g' <<<"FE090701010000000000020381040382\
55FE1AC801016408070605040302010000003F000080BE0000C03FFFFF2C0100FF38C0")" >"$seed_dir/mavlink"

export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"
status=0
for target in "${targets[@]}"; do
  corpus="$build/fuzz-corpus/$target"
  artifacts="$build/fuzz-artifacts"
  mkdir -p "$corpus" "$artifacts"
  seeds=("$seed_dir")
  # Files in fuzz/seeds/<target> start that target's corpus (a settings file, a chart file).
  if [ -d "$root/fuzz/seeds/$target" ]; then seeds+=("$root/fuzz/seeds/$target"); fi
  if [ -n "${FUZZ_RUNS:-}" ]; then
    limit=(-runs="$FUZZ_RUNS")
    echo "== $target: $FUZZ_RUNS executions"
  else
    budget="$seconds"
    # The MAVLink decoder is small: a few seconds cover it and keep the smoke run short; the
    # file readers get a third of the parser's time (their long runs happen outside CI).
    if [ "$target" = fuzz_mavlink ] && [ "$budget" -gt 5 ]; then budget=5; fi
    if [ "$target" = fuzz_ini ] || [ "$target" = fuzz_chart_file ]; then
      budget=$(((budget + 2) / 3))
    fi
    limit=(-max_total_time="$budget")
    echo "== $target: ${budget}s"
  fi
  if ! "$build/fuzz/$target" "${limit[@]}" -print_final_stats=1 \
      -artifact_prefix="$artifacts/$target-" "$corpus" "${seeds[@]}"; then
    echo "== $target FAILED (reproducer in $artifacts)" >&2
    status=1
  fi
done
exit "$status"
