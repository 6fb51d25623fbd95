#!/usr/bin/env bash
# The stock report on the PostgreSQL server, in one run:
#  - the report statement over a 1,000,000-box demo plant through the
#    database layer against the same translated statement run by psql
#    directly on the same server (best of the runs, the same rows fetched);
#  - the throughput of 16 sessions at once against one session, each session
#    doing the report's whole database work (own keyed lists, own base-date
#    position, the statement) over and over, every result checked.
# Builds what it needs, starts a private server instance (stopped at the end)
# and creates the plant in it (about half a minute).  Last line:
#   server statement: N.NNx psql (1,000,000 boxes); 16 sessions M.Mx one session's throughput
#
#   bash bench/server/run.sh [BOXES] [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/../.."
boxes=${1:-1000000}
seconds=${2:-60}
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j2 --target est026-erp est026-load est026-bench-server >/dev/null
eval "$(bash scripts/pg-instance.sh start)"
work=$(mktemp -d)
trap 'bash scripts/pg-instance.sh stop "$EST026_PG_DIR"; rm -rf "$work"' EXIT
uri="postgresql:///est026_bench?host=$EST026_PG_HOST&port=$EST026_PG_PORT"
export EST026_SETTINGS="$work/est026.ini"
build/bin/est026-erp settings --server "$uri" "$EST026_SETTINGS" >/dev/null
echo "creating the demo plant ($boxes boxes) on the server..."
build/bin/est026-erp create --boxes "$boxes" "$uri&user=postgres" | tail -1

build/bin/est026-bench-server --database "$uri" --admin "$uri&user=postgres" | tee "$work/statement.txt"
ratio=$(sed -n 's/^ratio \([0-9.]*\)$/\1/p' "$work/statement.txt")

# Throughput: the same work for one session, then for sixteen at once, on a
# plant small enough for many runs a minute (the statement's own cost is
# measured above).
small="postgresql:///est026_load?host=$EST026_PG_HOST&port=$EST026_PG_PORT"
build/bin/est026-erp create --boxes 20000 "$small&user=postgres" >/dev/null
build/bin/est026-load --database "$small" --sessions 1,16 --seconds "$seconds" | tee "$work/load.txt"
one=$(sed -n 's/^1 session: \([0-9.]*\) reports\/min.*/\1/p' "$work/load.txt")
many=$(sed -n 's/^16 sessions: \([0-9.]*\) reports\/min.*/\1/p' "$work/load.txt")
speedup=$(awk -v a="$many" -v b="$one" 'BEGIN { printf "%.1f", a / b }')
boxes_text=$(echo "$boxes" | sed ':a;s/\B[0-9]\{3\}\>/,&/;ta')
echo "server statement: ${ratio}x psql (${boxes_text} boxes); 16 sessions ${speedup}x one session's throughput"
