#!/usr/bin/env bash
# Runs the main job on the embedded demo database (build first): creates the
# demo settings (out/est026.ini, generated credentials, mode 0600) and the
# demo database (out/demo-erp.db) when missing, then writes the valued stock
# report "EST026" of the demo plant as a PDF through the report window, with
# the window's defaults (the current company and its default warehouse,
# every product class, 0 to 9999 days in stock, synthetic), and prints where
# the file is and its summary (pages, detail lines, grand totals).
# Extra arguments go to est026-report (e.g. --analytic, --company 2).
set -euo pipefail
cd "$(dirname "$0")/.."
BIN=${EST026_BIN:-build/bin}
for tool in est026-erp est026-report; do
  if [ ! -x "$BIN/$tool" ]; then
    echo "run-main-job: $BIN/$tool is missing; build first (scripts/build.sh)" >&2
    exit 1
  fi
done

OUT=${EST026_OUT:-out}
mkdir -p "$OUT"
SETTINGS=$OUT/est026.ini
DB=$OUT/demo-erp.db
PDF=$OUT/estoque-fisico-valorizado.pdf
export EST026_SETTINGS="$(cd "$OUT" && pwd)/est026.ini"
unset EST026_SERVER_NAME EST026_USER_NAME EST026_PASSWORD EST026_ROLE_PASSWORD || true
if [ ! -f "$SETTINGS" ]; then
  # New credentials mean a new database.
  rm -f "$DB"
  "$BIN/est026-erp" settings "$SETTINGS"
fi
[ -f "$DB" ] || "$BIN/est026-erp" create "$DB"
echo "demo database: $DB"

# Headless: the report window is created without being shown.
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$BIN/est026-report" --database "$DB" --pdf "$PDF" "$@"
