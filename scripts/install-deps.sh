#!/usr/bin/env bash
# Installs, from Debian's packages, everything the build, the main job and
# the tests need.  Idempotent: does nothing when all are present.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config git clang-format locales
  qt6-base-dev qt6-qpa-plugins
  libsqlite3-dev sqlite3
  libxlsxwriter-dev
  fonts-liberation
  poppler-utils
  python3 python3-openpyxl python3-reportlab
  libreoffice-calc-nogui
  libgtest-dev libbenchmark-dev
  postgresql-15 postgresql-15-orafce libpq-dev iproute2
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
