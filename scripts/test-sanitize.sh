#!/usr/bin/env bash
# Builds everything but the benchmarks into build-sanitize/ with
# AddressSanitizer, UndefinedBehaviorSanitizer and leak detection on, and runs
# the whole suite there.  Any sanitizer report fails the test it comes from.
# Extra arguments go to ctest (e.g. -R dialect).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/locales.sh
dir=${EST026_SANITIZE_DIR:-build-sanitize}
# GCC's may-be-uninitialized analysis is unreliable on sanitizer-instrumented
# code (std::regex's std::function members at -O1); the normal build keeps it.
flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -Wno-maybe-uninitialized"
start=$(date +%s)
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DEST026_BENCHMARKS=OFF \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$dir" -j2
built=$(date +%s)
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=0:strict_string_checks=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
eval "$(bash scripts/pg-instance.sh start)"
root=$PWD
trap 'bash "$root/scripts/pg-instance.sh" stop "$EST026_PG_DIR"' EXIT
cd "$dir"
status=0
ctest --output-on-failure -j2 --timeout 1500 "$@" || status=$?
# LeakSanitizer's own stop-the-world tracer now and then crashes as a process
# ends ("Tracer caught signal"), after the test has passed and before any
# leak is looked for: no finding of the test's.  A test that failed only so
# runs once more, alone, and must pass then; any other failure stands.
if [ "$status" -ne 0 ] && [ -s Testing/Temporary/LastTestsFailed.log ]; then
  failed=$(cat Testing/Temporary/LastTestsFailed.log)
  log=$(cat Testing/Temporary/LastTest.log)
  status=0
  while IFS= read -r line; do
    name=${line#*:}
    output=$(awk -v name="$name" '
      { p = index($0, "Testing: ") }
      p && substr($0, p + 9) == name { on = 1 }
      on { print }
      on && index($0, "\"" name "\" end time:") == 1 { exit }' <<<"$log")
    if grep -q "^Tracer caught signal" <<<"$output" &&
      grep -q "LeakSanitizer has encountered a fatal error" <<<"$output" &&
      grep -q "^\[  PASSED  \]" <<<"$output" && ! grep -q "^\[  FAILED  \]" <<<"$output"; then
      echo "LeakSanitizer's tracer crashed as $name ended, after it passed: running it again"
      ctest --output-on-failure --timeout 1500 -R "^$(sed 's/[][\\.*^$()+?{}|]/\\&/g' <<<"$name")\$" || status=1
    else
      status=1
    fi
  done <<<"$failed"
fi
end=$(date +%s)
echo "sanitizer run: build $((built - start)) s, tests $((end - built)) s"
exit $status
