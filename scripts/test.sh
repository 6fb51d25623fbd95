#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/check-format.sh
bash scripts/check-numbers.sh
bash scripts/check-includes.sh
bash scripts/locales.sh
bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen
# The server tests run against a private PostgreSQL instance, stopped
# whatever the tests' outcome.
eval "$(bash scripts/pg-instance.sh start)"
root=$PWD
trap 'bash "$root/scripts/pg-instance.sh" stop "$EST026_PG_DIR"' EXIT
cd build
ctest --output-on-failure -j2 "$@"
