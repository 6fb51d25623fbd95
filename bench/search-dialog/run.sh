#!/usr/bin/env bash
# Builds the search-dialog benchmark and runs it: the single-choice dialog
# on a 100,000-row statement (open until painted, a "Contendo" word search,
# a title sort) against the same final statements in plain SQLite.
# Usage: [ROUNDS=n] bash bench/search-dialog/run.sh [BUILD_DIR]
set -euo pipefail
# shellcheck source=SCRIPTDIR/../support/run_head.sh
source "$(dirname "$0")/../support/run_head.sh" "$@"
bench_build est026-bench-search-dialog
export QT_QPA_PLATFORM=offscreen
"$build/bin/est026-bench-search-dialog" --rounds "${ROUNDS:-5}" 2>&1 | grep -v propagateSizeHints
