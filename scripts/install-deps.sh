#!/usr/bin/env bash
# Installs, from Debian's packages, what a purpose needs:
#
#   bash scripts/install-deps.sh run     the main job at run time (Qt's
#                                        libraries with the offscreen platform,
#                                        Qt's own translations, SQLite, libpq,
#                                        libxlsxwriter, fonts)
#   bash scripts/install-deps.sh build   compiler, CMake, compiler cache,
#                                        the -dev packages of the libraries and
#                                        what the Debian package is made with
#   bash scripts/install-deps.sh test    the tests, benchmarks and their
#                                        checkers (GoogleTest, PostgreSQL,
#                                        LibreOffice, openpyxl, ReportLab,
#                                        lintian, man, systemd-analyze...)
#   bash scripts/install-deps.sh         everything (run build test)
#
# Several purposes may be named at once (`run build`).  Idempotent: does
# nothing when all are present.  One package per line, so that adding or
# removing one is a one-line change.
set -euo pipefail

RUN_PACKAGES=(
  libqt6core6
  libqt6gui6
  libqt6widgets6
  libqt6printsupport6
  qt6-qpa-plugins
  qt6-translations-l10n
  libsqlite3-0
  libpq5
  libxlsxwriter4
  fonts-liberation
)

BUILD_PACKAGES=(
  build-essential
  cmake
  pkg-config
  ccache
  qt6-base-dev
  libsqlite3-dev
  libpq-dev
  libxlsxwriter-dev
  dpkg-dev
  file
)

TEST_PACKAGES=(
  git
  clang-format
  locales
  sqlite3
  libgtest-dev
  libbenchmark-dev
  poppler-utils
  python3
  python3-openpyxl
  python3-reportlab
  libreoffice-calc-nogui
  postgresql-15
  iproute2
  lintian
  man-db
  systemd
  binutils
)

purposes=("$@")
if [ ${#purposes[@]} -eq 0 ]; then
  purposes=(run build test)
fi
PACKAGES=()
for purpose in "${purposes[@]}"; do
  case "$purpose" in
  run) PACKAGES+=("${RUN_PACKAGES[@]}") ;;
  build) PACKAGES+=("${BUILD_PACKAGES[@]}") ;;
  test) PACKAGES+=("${TEST_PACKAGES[@]}") ;;
  *)
    echo "usage: bash scripts/install-deps.sh [run] [build] [test]   (none: all three)" >&2
    exit 2
    ;;
  esac
done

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
