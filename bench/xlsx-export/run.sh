#!/usr/bin/env bash
# Builds the benchmark and runs it: the report query's 30 fields over
# 100,000 rows written by exportar_excel2, by raw libxlsxwriter from C and by
# openpyxl (write-only mode), the same cells and sheets on every side.
# The three sides take turns RUNS times (default 3) so that a busy spell of
# the machine falls on all of them; for each side the run with the least CPU
# time counts (on a shared machine other processes only ever add time).
# The export's own peak memory (above what the process held before the
# export, the query's rows being the caller's) is measured at 25,000, 50,000
# and 100,000 rows to show that it does not grow with the row count.
# Usage: [RUNS=n] bench/xlsx-export/run.sh [BUILD_DIR]
set -euo pipefail
# shellcheck source=SCRIPTDIR/../support/run_head.sh
source "$(dirname "$0")/../support/run_head.sh" "$@"

bench_build xlsx_export_bench raw_xlsxwriter
ours="$build/bin/xlsx_export_bench"
raw="$build/bin/raw_xlsxwriter"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
export QT_QPA_PLATFORM=offscreen
runs="${RUNS:-3}"
rows=100000

field() { sed -n "s/.* $1=\([^ ]*\).*/\1/p" <<<" $2"; }
least() {   # least VAR LINE: keeps the line with the least cpu_seconds
  local var=$1 line=$2 kept=${!1}
  [ -n "$line" ] || { echo "a run printed nothing" >&2; exit 1; }
  if [ -z "$kept" ] || awk -v a="$(field cpu_seconds "$line")" -v b="$(field cpu_seconds "$kept")" 'BEGIN { exit !(a < b) }'; then
    printf -v "$var" '%s' "$line"
  fi
}

# Memory of the export by row count.
printf '%8s %16s %16s\n' rows export_peak_mb process_peak_mb
for n in 25000 50000 "$rows"; do
  args=("$n" "$out/ours.xlsx")
  [ "$n" = "$rows" ] && args+=("$out/cells.tsv")
  line="$("$ours" "${args[@]}" 2>/dev/null)"
  [ -n "$line" ] || { echo "the export failed at $n rows" >&2; exit 1; }
  printf '%8s %16.1f %16.1f\n' "$n" "$(awk -v k="$(field export_peak_kb "$line")" 'BEGIN{print k/1024}')" \
    "$(awk -v k="$(field peak_kb "$line")" 'BEGIN{print k/1024}')"
  [ "$n" = "$rows" ] && mem_kb=$(field export_peak_kb "$line")
done

o=""; r=""; p=""
for ((i = 0; i < runs; ++i)); do
  least o "$("$ours" "$rows" "$out/ours.xlsx" 2>/dev/null)"
  least r "$("$raw" "$out/cells.tsv" "$out/raw.xlsx")"
  least p "$(/usr/bin/python3 "$here/openpyxl_export.py" "$out/cells.tsv" "$out/openpyxl.xlsx")"
done
oc=$(field cpu_seconds "$o"); rc=$(field cpu_seconds "$r"); pc=$(field cpu_seconds "$p")
printf '%-22s %12s %12s\n' side cpu_seconds peak_mb
printf '%-22s %12s %12.1f\n' exportar_excel2 "$oc" "$(awk -v k="$(field peak_kb "$o")" 'BEGIN{print k/1024}')"
printf '%-22s %12s %12.1f\n' "raw libxlsxwriter (C)" "$rc" "$(awk -v k="$(field peak_kb "$r")" 'BEGIN{print k/1024}')"
printf '%-22s %12s %12.1f\n' "openpyxl write-only" "$pc" "$(awk -v k="$(field peak_kb "$p")" 'BEGIN{print k/1024}')"
echo "(best of $runs runs by CPU time; exportar_excel2's process also holds the query's fetched rows, its export peak above)"
awk -v o="$oc" -v r="$rc" -v p="$pc" -v m="$mem_kb" -v n="$rows" 'BEGIN {
  printf "xlsx export (%s rows): %.2fx raw libxlsxwriter; %.1fx faster than openpyxl; peak memory %d MB\n",
    "100,000", o / r, p / o, int(m / 1024 + 0.999) }'
