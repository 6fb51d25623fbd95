#!/usr/bin/env bash
# Runs the main job on the embedded demo database (build first): creates the
# demo settings (out/est026.ini, generated credentials, mode 0600) and the
# demo database (out/demo-erp.db) when missing, then runs the valued physical
# stock statement through the database layer with a typical filter state
# (every company, current stock, all product classes, 0 to 9999 days in
# stock, blocked production left out, synthetic) and prints its rows.
set -euo pipefail
cd "$(dirname "$0")/.."
BIN=${EST026_BIN:-build/bin}
for tool in est026-erp est026-sql est026-qlinha-text; do
  if [ ! -x "$BIN/$tool" ]; then
    echo "run-main-job: $BIN/$tool is missing; build first (scripts/build.sh)" >&2
    exit 1
  fi
done

OUT=${EST026_OUT:-out}
mkdir -p "$OUT"
SETTINGS=$OUT/est026.ini
DB=$OUT/demo-erp.db
export EST026_SETTINGS="$(cd "$OUT" && pwd)/est026.ini"
unset EST026_SERVER_NAME EST026_USER_NAME EST026_PASSWORD EST026_ROLE_PASSWORD || true
if [ ! -f "$SETTINGS" ]; then
  # New credentials mean a new database.
  rm -f "$DB"
  "$BIN/est026-erp" settings "$SETTINGS"
fi
[ -f "$DB" ] || "$BIN/est026-erp" create "$DB"
echo "demo database: $DB"

# The statement as the report's before-open step switches it for this state.
# No list filter is used, so no keyed-list rows are needed (the list table is
# private to the connection and starts empty).
SQL=$("$BIN/est026-qlinha-text" P_CANCELADO P_EXPEDIDO P_BLOQUEADO)
TODAY=$(date +%F)
NOW=$(date +%FT%T)
MONTH_AGO=$(date -d '30 days ago' +%F)

"$BIN/est026-sql" "$DB" \
  -p P_CODIGO_PRODUTO=number:0 -p P_CODIGO_EMPRESA=number:0 -p P_LINHA=number:0 \
  -p P_CAMARA=number:0 -p P_CONTRATO=number:0 \
  -p P_DATA_INICIAL=date:"$MONTH_AGO" -p P_DATA_FINAL=date:"$TODAY" \
  -p P_DIA_ESTOQUE_INI=number:0 -p P_DIA_ESTOQUE_FIM=number:9999 \
  -p P_TENDAL=number:1 -p P_DESOSSA=number:1 -p P_MIUDO=number:1 -p P_SUBPRODUTO=number:1 \
  -p FILTRA_SIF=number:0 -p DATA_BASE=datetime:"$NOW" -p P_ID_TIPO_CONSERVACAO=number:0 \
  -p litar_fornecedor=integer:0 \
  "$SQL"
