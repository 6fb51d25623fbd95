#!/usr/bin/env bash
# The plant writing while reports run, on a private PostgreSQL instance
# (stopped at the end) with a 1,000,000-box plant: a writer labels, moves
# and ships boxes as fast as it can, first alone, then while 8 report
# sessions run the whole-plant analytic report in a loop.  Last line:
#   plant load (1,000,000 boxes): writer keeps N.NN of its rate while 8 reports run; box write costs M.MMx a box write without the value upkeep
#
#   [BOXES=n] [PHASE_SECONDS=s] [REPORTS=n] bash bench/plant-load/run.sh [BUILD_DIR]
set -euo pipefail
# shellcheck source=SCRIPTDIR/../support/run_head.sh
source "$(dirname "$0")/../support/run_head.sh" "$@"
boxes="${BOXES:-1000000}"
seconds="${PHASE_SECONDS:-20}"
reports="${REPORTS:-8}"
cd "$root"

bench_build est026-erp est026-bench-plant-load
erp="$build/bin/est026-erp"
bench="$build/bin/est026-bench-plant-load"
work=$(mktemp -d)

eval "$(bash scripts/pg-instance.sh start)"
trap 'bash scripts/pg-instance.sh stop "$EST026_PG_DIR"; rm -rf "$work"' EXIT
server="host=$EST026_PG_HOST&port=$EST026_PG_PORT"
export EST026_SETTINGS="$work/est026.ini"
uri="postgresql:///est026_plant?$server"
"$erp" settings --server "$uri" "$EST026_SETTINGS" >/dev/null
echo "creating the demo plant ($boxes boxes) on the server..."
"$erp" create --boxes "$boxes" "$uri&user=postgres" | tail -1
echo "machine load before the run: $(cut -d' ' -f1-3 /proc/loadavg)"
"$bench" --database "$uri" --admin "$uri&user=postgres" --seconds "$seconds" --reports "$reports"
