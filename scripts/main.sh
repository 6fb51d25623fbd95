#!/usr/bin/env bash
# Installs what is missing for building and running (not the tests' tools),
# builds only what the main job runs, and runs the main job on the embedded
# demo database.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh run build
bash scripts/build.sh main
exec bash scripts/run-main-job.sh "$@"
