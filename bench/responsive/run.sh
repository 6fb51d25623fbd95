#!/usr/bin/env bash
# A long run of the report window on a 1,000,000-box plant, driven offscreen
# with a timer probe on the GUI event loop: the longest stall of the loop
# (preview and print to a PDF file) and how long Cancelar takes during the
# statement, on the SQLite file and on a PostgreSQL server.  Builds what it
# needs; the SQLite plant is made once under BUILD_DIR/bench-data (it takes
# a while), the server plant in a private instance started for the run
# (stopped at the end).  Last line:
#   long run (1,000,000 boxes): longest GUI stall N ms; cancel takes M ms (max of SQLite and PostgreSQL)
#
#   [BOXES=n] bash bench/responsive/run.sh [BUILD_DIR]
set -euo pipefail
# shellcheck source=SCRIPTDIR/../support/run_head.sh
source "$(dirname "$0")/../support/run_head.sh" "$@"
boxes="${BOXES:-1000000}"
cd "$root"

bench_build est026-erp est026-bench-responsive
erp="$build/bin/est026-erp"
bin="$build/bin/est026-bench-responsive"
data="$build/bench-data"
mkdir -p "$data"
export QT_QPA_PLATFORM=offscreen
for v in EST026_SERVER_NAME EST026_USER_NAME EST026_PASSWORD EST026_ROLE_PASSWORD EST026_DEFAULT_COMPANY; do
  unset "$v"
done

# The embedded plant, once.
db="$data/responsive-$boxes.db"
ini="$data/responsive-$boxes.ini"
[ -f "$ini" ] || "$erp" settings "$ini" >/dev/null
if [ ! -f "$db" ]; then
  echo "creating $db ($boxes boxes, once)..."
  EST026_SETTINGS="$ini" "$erp" create --boxes "$boxes" "$db" | tail -1
fi
echo "SQLite:"
sqlite_out="$("$bin" "$ini" "$db")"
echo "$sqlite_out"

# The same plant on a private server.
eval "$(bash scripts/pg-instance.sh start)"
work=$(mktemp -d)
trap 'bash scripts/pg-instance.sh stop "$EST026_PG_DIR" >/dev/null; rm -rf "$work"' EXIT
uri="postgresql:///est026_responsive?host=$EST026_PG_HOST&port=$EST026_PG_PORT"
"$erp" settings --server "$uri" "$work/est026.ini" >/dev/null
echo "creating the plant ($boxes boxes) on the server..."
EST026_SETTINGS="$work/est026.ini" "$erp" create --boxes "$boxes" "$uri&user=postgres" | tail -1
echo "PostgreSQL:"
pg_out="$("$bin" "$work/est026.ini" "$uri")"
echo "$pg_out"

field() { sed -n "s/.*$1=\([0-9]*\).*/\1/p" <<<"$2" | tail -1; }
stall=$(printf '%s\n%s\n' "$(field stall_ms "$sqlite_out")" "$(field stall_ms "$pg_out")" | sort -n | tail -1)
cancel=$(printf '%s\n%s\n' "$(field cancel_ms "$sqlite_out")" "$(field cancel_ms "$pg_out")" | sort -n | tail -1)
[ -n "$stall" ] && [ -n "$cancel" ] || { echo "the benchmark printed no figures" >&2; exit 1; }
echo "long run ($(sed ':a;s/\B[0-9]\{3\}\>/,&/;ta' <<<"$boxes") boxes): longest GUI stall $stall ms; cancel takes $cancel ms (max of SQLite and PostgreSQL)"
