#!/usr/bin/env bash
# Configures and builds into build/ (two jobs: the machines have two cores).
#
#   bash scripts/build.sh        everything: libraries, module, tools, host,
#                                tests and benchmarks (turns the tests and
#                                benchmarks on in a tree the main job made)
#   bash scripts/build.sh main   only what the main job runs (est026-erp,
#                                est026-report) and the libraries they link
#
# One folder for both: a fresh build/ made by the main job is configured
# without tests and benchmarks (so that it needs neither GoogleTest nor the
# benchmark library); an existing build/ keeps its switches, and the main
# job builds its two tools there, whatever else the tree holds.  Switching
# the main job's tree to the full one reconfigures but recompiles nothing
# already built: the flags of the shared objects are the same.
set -euo pipefail
cd "$(dirname "$0")/.."
case "${1:-all}" in
all)
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DEST026_BENCHMARKS=ON >/dev/null
  cmake --build build -j2
  ;;
main)
  if [ ! -f build/CMakeCache.txt ]; then
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DEST026_BENCHMARKS=OFF >/dev/null
  fi
  cmake --build build --target est026-erp est026-report -j2
  ;;
*)
  echo "usage: bash scripts/build.sh [main]" >&2
  exit 2
  ;;
esac
