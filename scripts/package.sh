#!/usr/bin/env bash
# Builds the Debian package of EST026 from the built tree: the installed
# programs and libraries (compiled only when missing), then CPack's DEB
# generator over the install rules (packaging/): stripped binaries,
# dependencies from dpkg-shlibdeps.  Prints the package's path.
#
#   bash scripts/package.sh [BUILD_DIR]     (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DEST026_BENCHMARKS=OFF >/dev/null
fi
# The package installs under /usr (a tree configured before the install
# rules existed may name another prefix).
cmake -S . -B "$build" -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build "$build" --target est026-report est026-erp est026-sql est026-host est026-package-files -j2
rm -rf "$build/package"
(cd "$build" && cpack -G DEB -C RelWithDebInfo >/dev/null)
deb=$(ls "$build"/package/est026_*.deb)
echo "$deb"
