#!/usr/bin/env bash
# Builds the benchmark and runs it: the engine, raw Qt drawing and ReportLab
# at 1,000 / 10,000 / 100,000 detail rows, one process per size and mode.
# Each size runs RUNS times (default 5), the three sides taking turns so that
# a busy spell of the machine falls on all of them, and for each side the
# run with the least CPU time counts: on a shared machine the other
# processes only ever add time.  Peak memory and first-page time are the
# largest seen over the runs.
# Usage: [RUNS=n] bench/report-vs-reportlab/run.sh [BUILD_DIR] [SIZES...]
set -euo pipefail
# shellcheck source=SCRIPTDIR/../support/run_head.sh
source "$(dirname "$0")/../support/run_head.sh" "$@"
shift || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1000 10000 100000)

bench_build report_bench
bin="$build/bin/report_bench"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
export QT_QPA_PLATFORM=offscreen

field() { sed -n "s/.* $1=\([^ ]*\).*/\1/p" <<<"$2"; }
runs="${RUNS:-5}"

# keep VAR LINE: folds the output line of one run into VAR, the best so
# far: the line with the least cpu_seconds, with peak_kb and first_page_ms
# (when present) raised to the largest seen.
keep() {
  local var=$1 line=$2 kept=${!1} peak first
  [ -n "$line" ] || { echo "a run printed nothing" >&2; exit 1; }
  if [ -z "$kept" ]; then
    printf -v "$var" '%s' "$line"
    return
  fi
  peak=$(awk -v a="$(field peak_kb "$kept")" -v b="$(field peak_kb "$line")" 'BEGIN { print (b > a) ? b : a }')
  if awk -v a="$(field cpu_seconds "$line")" -v b="$(field cpu_seconds "$kept")" 'BEGIN { exit !(a < b) }'; then
    first=$(field first_page_ms "$kept"); kept=$line
  else
    first=$(field first_page_ms "$line")
  fi
  kept=$(sed "s/ peak_kb=[^ ]*/ peak_kb=$peak/" <<<"$kept")
  if [ -n "$first" ]; then
    first=$(awk -v a="$(field first_page_ms "$kept")" -v b="$first" 'BEGIN { print (b + 0 > a + 0) ? b : a }')
    kept=$(sed "s/ first_page_ms=[^ ]*/ first_page_ms=$first/" <<<"$kept")
  fi
  printf -v "$var" '%s' "$kept"
}

min_ratio=""; max_first=0; max_raw=""
printf '%8s %7s %12s %12s %12s %10s %10s %10s %9s\n' rows pages engine_pps reportlab_pps raw_pps \
  engine_mb reportlab_mb first_ms vs_rl
for n in "${sizes[@]}"; do
  e=""; r=""; p=""
  for ((i = 0; i < runs; ++i)); do
    keep e "$("$bin" engine "$n" "$out/engine.pdf" 2>/dev/null)"
    keep r "$("$bin" raw "$n" "$out/raw.pdf" 2>/dev/null)"
    keep p "$(/usr/bin/python3 "$here/reportlab_bench.py" "$n" "$out/reportlab.pdf")"
  done
  pages=$(field pages "$e"); rl_pages=$(field pages "$p")
  ec=$(field cpu_seconds "$e"); rc=$(field cpu_seconds "$r"); pc=$(field cpu_seconds "$p")
  first=$(field first_page_ms "$e")
  read -r epps rpps ppps ratio raw_ratio < <(awk -v p="$pages" -v q="$rl_pages" -v e="$ec" -v r="$rc" -v c="$pc" \
    'BEGIN { printf "%.1f %.1f %.1f %.3f %.3f\n", p/e, p/r, q/c, c/e, e/r }')
  printf '%8s %7s %12s %12s %12s %10.1f %10.1f %10s %8.1fx\n' "$n" "$pages" "$epps" "$ppps" "$rpps" \
    "$(awk -v k="$(field peak_kb "$e")" 'BEGIN{print k/1024}')" \
    "$(awk -v k="$(field peak_kb "$p")" 'BEGIN{print k/1024}')" "$first" "$ratio"
  min_ratio=$(awk -v a="$min_ratio" -v b="$ratio" 'BEGIN { print (a == "" || b < a) ? b : a }')
  max_first=$(awk -v a="$max_first" -v b="$first" 'BEGIN { print (b > a) ? b : a }')
  max_raw=$(awk -v a="$max_raw" -v b="$raw_ratio" 'BEGIN { print (a == "" || b > a) ? b : a }')
done
echo "(best of $runs runs; pages per second from the CPU time of each process; vs_rl: ReportLab's time over the engine's for the same rows; first page: wall time from opening the data to page 1 drawn)"
printf 'report engine vs ReportLab: %.1fx faster (min over sizes); first page %d ms (max); vs raw Qt drawing %.1fx (max)\n' \
  "$min_ratio" "$(awk -v f="$max_first" 'BEGIN{printf "%d", f + 0.5}')" "$max_raw"
