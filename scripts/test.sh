#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite through CTest, then a short
# fuzzing smoke run of the receive parser, then the package step: builds the Debian package,
# validates it, installs, runs and purges it (scripts/check-package.sh; ORVGS_SKIP_PACKAGE=1
# leaves it out of a local run). Exits non-zero on any failure.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh"
build=${ORVGS_BUILD_DIR:-$here/build}
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure --timeout 300 -j 2
if [ -x "$here/scripts/fuzz-smoke.sh" ] && [ "${ORVGS_SKIP_FUZZ:-0}" != 1 ]; then
  "$here/scripts/fuzz-smoke.sh" 30
fi
if [ "${ORVGS_SKIP_PACKAGE:-0}" != 1 ]; then
  "$here/scripts/check-package.sh"
fi
