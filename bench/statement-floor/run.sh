#!/usr/bin/env bash
# The report statement against a bare scan of the same boxes, in one run:
#  - SQLite: a 1,000,000-box demo file (made once under BUILD_DIR/bench-data);
#  - PostgreSQL: a private server instance (stopped at the end) with a
#    1,000,000-box and a 10,000,000-box plant (COPY; a few minutes);
# each through the database layer, the window's defaults and every company
# analytic, best of REPEAT runs.  Last line:
#   stock statement vs a bare scan (1,000,000 boxes): SQLite D.DDx defaults,
#   A.AAx analytic; PostgreSQL E.EEx defaults, B.BBx analytic; PostgreSQL over
#   SQLite P.PPx defaults, Q.QQx analytic; 10,000,000 boxes on PostgreSQL K.KKx
#   the 1,000,000-box time
# PLANS=DIR also keeps the server's plans (EXPLAIN ANALYZE) of both
# statements at both sizes in DIR.
#
#   [REPEAT=n] [BOXES=n] [LARGE=n] [PLANS=DIR] bash bench/statement-floor/run.sh [BUILD_DIR]
set -euo pipefail
# shellcheck source=SCRIPTDIR/../support/run_head.sh
source "$(dirname "$0")/../support/run_head.sh" "$@"
repeat="${REPEAT:-3}"
boxes="${BOXES:-1000000}"
large="${LARGE:-10000000}"
cd "$root"

bench_build est026-erp est026-bench-statement-floor
erp="$build/bin/est026-erp"
bench="$build/bin/est026-bench-statement-floor"
work=$(mktemp -d)

# SQLite: the file and its settings, made once.
data="$build/bench-data"
mkdir -p "$data"
db="$data/floor-$boxes.db"
ini="$data/floor-$boxes.ini"
if [ ! -f "$db" ] || [ ! -f "$ini" ]; then
  rm -f "$db" "$ini"
  "$erp" settings --server "$db" "$ini" >/dev/null
  echo "creating $db ($boxes boxes, once)..."
  EST026_SETTINGS="$ini" "$erp" create --boxes "$boxes" "$db" | tail -1
fi
echo "== SQLite, $boxes boxes"
EST026_SETTINGS="$ini" "$bench" --database "$db" --repeat "$repeat" | tee "$work/sqlite.txt"

# PostgreSQL: a private instance, two plants.
eval "$(bash scripts/pg-instance.sh start)"
trap 'bash scripts/pg-instance.sh stop "$EST026_PG_DIR"; rm -rf "$work"' EXIT
server="host=$EST026_PG_HOST&port=$EST026_PG_PORT"
export EST026_SETTINGS="$work/est026.ini"
"$erp" settings --server "postgresql:///est026_floor?$server" "$EST026_SETTINGS" >/dev/null
for n in "$boxes" "$large"; do
  uri="postgresql:///est026_floor_$n?$server"
  echo "creating the demo plant ($n boxes) on the server..."
  "$erp" create --boxes "$n" "$uri&user=postgres" | tail -1
  echo "== PostgreSQL, $n boxes"
  plans=()
  if [ -n "${PLANS:-}" ]; then
    mkdir -p "$PLANS/$n"
    plans=(--plans "$PLANS/$n")
  fi
  "$bench" --database "$uri" --repeat "$repeat" "${plans[@]}" | tee "$work/pg-$n.txt"
  if [ -n "${PLANS:-}" ]; then
    for s in defaults analytic; do
      psql -X -q "host=$EST026_PG_HOST port=$EST026_PG_PORT user=postgres dbname=est026_floor_$n" \
        -f "$PLANS/$n/$s.sql" >"$PLANS/$n/$s.plan"
    done
  fi
done

value() { sed -n "s/^$1 \([0-9.]*\)$/\1/p" "$2"; }
ratio() { awk -v a="$(value "$1" "$2")" -v b="$(value "$3" "$4")" 'BEGIN { printf "%.2f", a / b }'; }
sq="$work/sqlite.txt"
pg="$work/pg-$boxes.txt"
pgl="$work/pg-$large.txt"
echo "module's peak memory: $(value memory "$pg") MB ($boxes boxes), $(value memory "$pgl") MB ($large boxes)"
with_commas() { echo "$1" | sed ':a;s/\B[0-9]\{3\}\>/,&/;ta'; }
echo "stock statement vs a bare scan ($(with_commas "$boxes") boxes):" \
  "SQLite $(ratio defaults "$sq" bare "$sq")x defaults, $(ratio analytic "$sq" bare "$sq")x analytic;" \
  "PostgreSQL $(ratio defaults "$pg" bare "$pg")x defaults, $(ratio analytic "$pg" bare "$pg")x analytic;" \
  "PostgreSQL over SQLite $(ratio defaults "$pg" defaults "$sq")x defaults, $(ratio analytic "$pg" analytic "$sq")x analytic;" \
  "$(with_commas "$large") boxes on PostgreSQL $(ratio statement "$pgl" statement "$pg")x the $(with_commas "$boxes")-box time"
