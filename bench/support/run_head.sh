# shellcheck shell=bash
# The start the benchmarks' run.sh share, sourced right after
# `set -euo pipefail` with the script's arguments:
#   source "$(dirname "$0")/../support/run_head.sh" "$@"
# It sets `here` (the benchmark's folder), `root` (the project) and `build`
# (BUILD_DIR, the first argument; default root/build), and defines
# bench_build TARGET...: configures BUILD_DIR when it is new and builds the
# targets (-j2, quietly).
here="$(cd "$(dirname "${BASH_SOURCE[1]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${1:-$root/build}"

bench_build() {
  if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  fi
  cmake --build "$build" -j2 --target "$@" >/dev/null
}
