#!/usr/bin/env bash
# The report statement against a bare scan of the same boxes, in one run:
#  - SQLite: a 1,000,000-box demo file (made once under BUILD_DIR/bench-data);
#  - PostgreSQL: a private server instance (stopped at the end) with a
#    1,000,000-box and a 10,000,000-box plant (COPY; a few minutes);
# each through the database layer, the window's defaults and every company
# analytic, best of REPEAT runs.  Last line:
#   stock statement vs a bare scan (1,000,000 boxes): SQLite N.NNx, PostgreSQL M.MMx; 10,000,000 boxes on PostgreSQL K.KKx the 1,000,000-box time
#
#   [REPEAT=n] [BOXES=n] [LARGE=n] bash bench/statement-floor/run.sh [BUILD_DIR]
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
  "$bench" --database "$uri" --repeat "$repeat" | tee "$work/pg-$n.txt"
done

value() { sed -n "s/^$1 \([0-9.]*\)$/\1/p" "$2"; }
sqlite_ratio=$(value ratio "$work/sqlite.txt")
pg_ratio=$(value ratio "$work/pg-$boxes.txt")
growth=$(awk -v a="$(value statement "$work/pg-$large.txt")" -v b="$(value statement "$work/pg-$boxes.txt")" \
  'BEGIN { printf "%.2f", a / b }')
echo "module's peak memory: $(value memory "$work/pg-$boxes.txt") MB ($boxes boxes), $(value memory "$work/pg-$large.txt") MB ($large boxes)"
with_commas() { echo "$1" | sed ':a;s/\B[0-9]\{3\}\>/,&/;ta'; }
echo "stock statement vs a bare scan ($(with_commas "$boxes") boxes): SQLite ${sqlite_ratio}x, PostgreSQL ${pg_ratio}x; $(with_commas "$large") boxes on PostgreSQL ${growth}x the $(with_commas "$boxes")-box time"
