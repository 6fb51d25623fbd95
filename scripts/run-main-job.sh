#!/usr/bin/env bash
# Runs the main job on the embedded demo database (build first).
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p out
DB=out/demo-erp.db
[ -f "$DB" ] || build/bin/est026-erp create "$DB"
echo "demo database: $DB"
