#!/usr/bin/env bash
# Makes the locales the tests run under: pt_BR.UTF-8 (the users' own) and
# de_DE.UTF-8 (another decimal comma).  Idempotent: does nothing when both
# are there.  Needs the "locales" package (scripts/install-deps.sh) and root,
# or sudo, to add them to the system's locale archive.
set -euo pipefail

LOCALES=(pt_BR de_DE)

have() { locale -a 2>/dev/null | grep -qix "$1\.utf-\?8"; }

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
for l in "${LOCALES[@]}"; do
  if ! have "$l"; then
    echo "Generating locale $l.UTF-8"
    $SUDO localedef -i "$l" -c -f UTF-8 "$l.UTF-8"
    have "$l" || { echo "locales.sh: $l.UTF-8 was not made" >&2; exit 1; }
  fi
done
