#!/usr/bin/env bash
# Checks the include lines of the system, its tools, tests and benchmarks:
#   - no circle between units (warnings for now, see CIRCLES_FAIL): a unit is a header and the sources that
#     implement it (its own .cpp, or a .cpp whose first include is a header
#     of the same folder whose name begins its own, like
#     C_Print_Form5_Exportar.cpp of C_Print_Form5.h); a unit that includes
#     another, directly or through a chain, must not be included back;
#   - no private header of a platform library (platform/<lib>/..._p.h)
#     included from outside platform/<lib>/, except by a test area whose
#     CMakeLists.txt declares it on a line "# internals: <lib> ..." (tests
#     that test the library's internals);
#   - none of the database layer's driver-side headers (the driver
#     interface, the embedded server's hooks and statement handle, the
#     PostgreSQL dialect) included by the module (src/): it knows nothing of
#     the engines.
# Includes are resolved from the including file's folder, then platform/,
# src/ and the root; others (Qt, the C++ library, generated headers) are
# not looked at.  Prints what it found and exits 1 when anything was.
set -euo pipefail
cd "$(dirname "$0")/.."
files=$(git ls-files -- 'platform/*.cpp' 'platform/*.h' 'src/*.cpp' 'src/*.h' 'erp/*.cpp' 'erp/*.h' \
  'host/*.cpp' 'host/*.h' 'tools/*.cpp' 'tools/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h')
# shellcheck disable=SC2086
exec /usr/bin/python3 - $files <<'PY'
import os, re, sys

# Circles are reported as warnings while the ones the tree still holds are
# taken apart; set CIRCLES_FAIL once none is left.  KNOWN_CIRCLES are the
# ones being removed now; remove an entry when its circle is gone (the check
# says so).
CIRCLES_FAIL = True
KNOWN_CIRCLES = []

files = sys.argv[1:]
present = set(files)
include_re = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def resolve(includer, name):
    for base in (os.path.dirname(includer), "platform", "src", ""):
        path = os.path.normpath(os.path.join(base, name))
        if path in present:
            return path
    return None


includes = {}  # file -> [(line number, included file)]
for f in files:
    found = []
    with open(f, encoding="utf-8", errors="replace") as text:
        for number, line in enumerate(text, 1):
            m = include_re.match(line)
            if m:
                target = resolve(f, m.group(1))
                if target:
                    found.append((number, target))
    includes[f] = found


def unit_of(f):
    stem, ext = os.path.splitext(f)
    if ext == ".cpp" and includes[f]:
        first = includes[f][0][1]
        head = os.path.splitext(first)[0]
        if os.path.dirname(first) == os.path.dirname(f) and os.path.basename(stem).startswith(
                os.path.basename(head)):
            return head
    return stem


failed = False

# Private headers.
internals = {}  # test area folder -> libraries it may reach inside
for f in files:
    area = os.path.dirname(f)
    while area and area not in internals:
        cmake = os.path.join(area, "CMakeLists.txt")
        libs = set()
        if os.path.exists(cmake):
            with open(cmake, encoding="utf-8") as text:
                for line in text:
                    m = re.match(r"^\s*#\s*internals:\s*(.+)$", line)
                    if m:
                        libs.update(m.group(1).split())
        internals[area] = libs
        area = os.path.dirname(area)
private_re = re.compile(r"^platform/([^/]+)/.*_p\.h$")
for f in files:
    for number, target in includes[f]:
        m = private_re.match(target)
        if not m:
            continue
        lib = m.group(1)
        if f.startswith("platform/" + lib + "/"):
            continue
        allowed = False
        if f.startswith("tests/"):
            area = os.path.dirname(f)
            while area:
                if lib in internals.get(area, set()):
                    allowed = True
                area = os.path.dirname(area)
        if not allowed:
            print(f"{f}:{number}: includes {target}, a private header of platform/{lib}")
            failed = True

# Driver-side headers of the database layer: for erp/, host/, tools/, tests/
# and bench/, never for the module.
DRIVER_SIDE = {"platform/db/driver.h", "platform/db/sqlite_server.h", "platform/db/sqlite_statement.h",
               "platform/db/pg_dialect.h"}
for f in files:
    if f.startswith("src/"):
        for number, target in includes[f]:
            if target in DRIVER_SIDE:
                print(f"{f}:{number}: includes {target}, a driver-side header: the module never does")
                failed = True

# Circles between units (Tarjan's strongly connected components).
edges = {}
where = {}
for f in files:
    a = unit_of(f)
    edges.setdefault(a, set())
    for number, target in includes[f]:
        b = unit_of(target)
        if b != a:
            edges[a].add(b)
            where.setdefault((a, b), f"{f}:{number}")
for targets in list(edges.values()):
    for b in targets:
        edges.setdefault(b, set())

index, low, stack, on_stack, circles = {}, {}, [], set(), []
sys.setrecursionlimit(10000)


def visit(v):
    index[v] = low[v] = len(index)
    stack.append(v)
    on_stack.add(v)
    for w in sorted(edges[v]):
        if w not in index:
            visit(w)
            low[v] = min(low[v], low[w])
        elif w in on_stack:
            low[v] = min(low[v], index[w])
    if low[v] == index[v]:
        component = set()
        while True:
            w = stack.pop()
            on_stack.discard(w)
            component.add(w)
            if w == v:
                break
        if len(component) > 1:
            circles.append(component)


for v in sorted(edges):
    if v not in index:
        visit(v)

for component in circles:
    known = component in KNOWN_CIRCLES
    print(("warning: " if known or not CIRCLES_FAIL else "") + "include circle between " +
          ", ".join(sorted(component)) + ":")
    for a in sorted(component):
        for b in sorted(edges[a] & component):
            print(f"  {where[(a, b)]}: {a} includes {b}")
    if not known and CIRCLES_FAIL:
        failed = True
for component in KNOWN_CIRCLES:
    if component not in circles:
        print("note: the circle between " + ", ".join(sorted(component)) +
              " is gone; remove it from KNOWN_CIRCLES in scripts/check-includes.sh")

sys.exit(1 if failed else 0)
PY
