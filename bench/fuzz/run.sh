#!/usr/bin/env bash
# Fuzzes every target under tests/fuzz with libFuzzer for SECONDS each
# (default 600), one after the other, in its own build folder (build-fuzz/,
# clang with AddressSanitizer and UndefinedBehaviorSanitizer).  Inputs found
# that add coverage go to build-fuzz/corpus/<target>; a crash stops with the
# input saved as build-fuzz/crash-<target>-*: copy it to
# tests/fuzz/crashers/<target>/ once fixed, so that the suite replays it.
#
#   bash bench/fuzz/run.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-600}
shift || true
if ! command -v clang++ >/dev/null; then
  echo "fuzz: clang++ is not installed (apt-get install clang libclang-rt-dev)" >&2
  exit 2
fi
dir=${EST026_FUZZ_DIR:-build-fuzz}
flags="-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
CC=clang CXX=clang++ cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DEST026_FUZZ=ON \
  -DEST026_BENCHMARKS=OFF -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(translate translate_run params sections localizer number_format numedit)
fi
cmake --build "$dir" -j2 --target $(printf 'fuzz_%s ' "${targets[@]}")
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# What the system libraries keep until exit (fontconfig's font cache, once
# Qt has loaded fonts) is not a finding: the suite's suppressions apply.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan.supp:print_suppressions=0}
status=0
for t in "${targets[@]}"; do
  corpus="$dir/corpus/$t"
  mkdir -p "$corpus"
  seeds=(tests/fuzz/corpus/"$t")
  [ -d tests/fuzz/crashers/"$t" ] && seeds+=(tests/fuzz/crashers/"$t")
  echo "== $t: ${seconds}s"
  if ! "$dir/bin/fuzz_$t" "$corpus" "${seeds[@]}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -max_len=16384 -artifact_prefix="$dir/crash-$t-" -print_final_stats=1 2>"$dir/fuzz-$t.log"; then
    echo "fuzz: $t found a failure, see $dir/fuzz-$t.log" >&2
    status=1
  fi
  grep -E "stat::number_of_executed_units|cov:|Done" "$dir/fuzz-$t.log" | tail -3 || true
done
exit $status
