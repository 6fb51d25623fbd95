#!/usr/bin/env bash
# The stock report from the preview click to the first page on screen, for
# the synthetic and the analytic option, against the report statement alone
# run by the sqlite3 library on the same 1,000,000-box demo database, in one
# process; and that process's peak memory.  Then the ageing report (the
# window's ageing box checked) from the preview click to the first page
# against the same report statement alone; and the comparison (the stock
# 30 days ago beside today's, two base-date positions) against the report
# statement at one base date (the ERP's generation of the position and the
# statement over it, run by the sqlite3 library).  Builds what it needs; the
# database is made once under BUILD_DIR/bench-data (it takes a while).
# Usage: [BOXES=n] [REPEAT=n] bench/stock-report/run.sh [BUILD_DIR]
set -euo pipefail
# shellcheck source=SCRIPTDIR/../support/run_head.sh
source "$(dirname "$0")/../support/run_head.sh" "$@"
boxes="${BOXES:-1000000}"
repeat="${REPEAT:-3}"

bench_build est026-bench-stock-report
bin="$build/bin/est026-bench-stock-report"
data="$build/bench-data"
db="$data/stock-report-$boxes.db"
ini="$data/stock-report-$boxes.ini"
export QT_QPA_PLATFORM=offscreen

"$bin" create "$db" "$ini" "$boxes"
out="$("$bin" measure "$db" "$ini" "$repeat")"
echo "$out"
field() { sed -n "s/.* $1=\([^ ]*\).*/\1/p" <<<"$2"; }
worst=$(while read -r line; do
  case "$line" in
    mode=*) awk -v a="$(field report_s " $line")" -v b="$(field plain_s " $line")" 'BEGIN { printf "%.6f\n", a / b }' ;;
  esac
done <<<"$out" | sort -g | tail -1)
peak=$(sed -n 's/^peak_kb=//p' <<<"$out")
ageing=$(sed -n 's/^ageing report_s=\([^ ]*\) plain_s=\([^ ]*\).*/\1 \2/p' <<<"$out" | awk '{ printf "%.6f\n", $1 / $2 }')
comparison=$(sed -n 's/^comparison report_s=\([^ ]*\) plain_s=\([^ ]*\).*/\1 \2/p' <<<"$out" | awk '{ printf "%.6f\n", $1 / $2 }')
[ -n "$worst" ] && [ -n "$peak" ] && [ -n "$ageing" ] && [ -n "$comparison" ] || { echo "the benchmark printed no figures" >&2; exit 1; }
printf 'stock report: first page %.2fx the statement alone (%s boxes, max of synthetic and analytic); peak memory %d MB\n' \
  "$worst" "$(sed ':a;s/\B[0-9]\{3\}\>/,&/;ta' <<<"$boxes")" "$(( (peak + 1023) / 1024 ))"
printf 'ageing report: first page %.2fx the report statement (%s boxes)\n' \
  "$ageing" "$(sed ':a;s/\B[0-9]\{3\}\>/,&/;ta' <<<"$boxes")"
printf 'comparison report: first page %.2fx the report statement (%s boxes)\n' \
  "$comparison" "$(sed ':a;s/\B[0-9]\{3\}\>/,&/;ta' <<<"$boxes")"
