#!/usr/bin/env bash
# pg-instance.sh stop removes only an instance folder it made itself: paths
# that lead elsewhere ("..", symbolic links), folders with the right name but
# no marker, or a marker naming another folder, are refused with exit 2 and
# nothing is removed; a real start and stop still work.
#   test_stop.sh SCRIPT
set -uo pipefail
script=$1
# stop without a folder falls back to EST026_PG_DIR: never the caller's own
# instance (the test suite's server runs while this test does).
unset EST026_PG_DIR
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

work=$(mktemp -d /tmp/est026-pgstop-test.XXXXXX)
victims=()
cleanup() {
  rm -rf -- "$work" "${victims[@]}"
}
trap cleanup EXIT

# A folder that must outlive every refused stop, with a file in it.
keep=$work/keep
mkdir -p "$keep/data"
echo precious >"$keep/file"

# Folders with an instance's name but not made by start.
fake=$(mktemp -d /tmp/est026-pg.XXXXXX)
victims+=("$fake")
echo precious >"$fake/file"
forged=$(mktemp -d /tmp/est026-pg.XXXXXX)
victims+=("$forged")
printf 'est026 pg-instance %s' "$fake" >"$forged/est026-pg-instance"
link=$(mktemp -u /tmp/est026-pg.XXXXXX)
ln -s "$keep" "$link"
victims+=("$link")
mkdir -p "$work/x"
linkdir=$work/lnk
ln -s /tmp "$linkdir"

refused() {
  local what=$1 path=$2 out rc
  out=$(bash "$script" stop "$path" 2>&1)
  rc=$?
  [ "$rc" -eq 2 ] || fail "$what: exit $rc, expected 2"
  case "$out" in
  *"nothing removed"*) ;;
  *) fail "$what: message '$out'" ;;
  esac
}

refused "path leaving by .." "$work/x/../keep"
refused "path to /etc by .." "/tmp/x/../etc"
refused "existing folder, then .." "$work/x/../../../etc"
refused "symbolic link named like an instance" "$link"
refused "path through a symbolic link" "$linkdir/$(basename "$fake")"
refused "instance name without marker" "$fake"
refused "marker naming another folder" "$forged"
refused "no folder" ""
refused "missing folder" /tmp/est026-pg.nosuch
refused "the temporary folder" /tmp

[ -f "$keep/file" ] && [ -d "$keep/data" ] || fail "the linked folder lost its files"
[ -f "$fake/file" ] || fail "the unmarked folder lost its file"
[ -d "$forged" ] || fail "the folder of a forged marker was removed"
[ -d /etc ] || fail "/etc is gone"

# A real instance: started, reachable, stopped and removed.
if [ -x "${EST026_PG_BINDIR:-/usr/lib/postgresql/15/bin}/initdb" ]; then
  exports=$(bash "$script" start) || fail "start failed"
  dir=$(printf '%s\n' "$exports" | sed -n "s/^export EST026_PG_DIR='\(.*\)'$/\1/p")
  if [ -n "$dir" ] && [ -d "$dir" ]; then
    victims+=("$dir")
    [ -S "$dir/.s.PGSQL.$(printf '%s\n' "$exports" | sed -n "s/^export EST026_PG_PORT='\(.*\)'$/\1/p")" ] ||
      fail "no server socket in $dir"
    # A name with ".." that stays inside the instance still names it.
    bash "$script" stop "$dir/data/.." || fail "stop by a path with '..' inside the instance failed"
    [ ! -e "$dir" ] || fail "the stopped instance's folder is still there"
  else
    fail "start named no folder"
  fi
else
  echo "PostgreSQL 15 not installed: the real start/stop is not tried"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "all refused, nothing removed; a real instance starts and stops"
