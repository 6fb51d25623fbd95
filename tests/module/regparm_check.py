"""Compiles a 32-bit x86 caller of the exports' pointer types and checks that
the arguments travel in EAX, EDX and ECX, in that order, with nothing pushed
on the stack."""
import re
import subprocess
import sys
import tempfile
import os

cc, include = sys.argv[1], sys.argv[2]
src = ('#include "module/exports.h"\n'
       'void call_dbsync(Est026DBSyncFn f) { f(11, 22, 33); }\n'
       'void call_report(Est026ReportFn f) { f(44, 55); }\n'
       'void call_exit(Est026LibExitFn f) { f(); }\n')
with tempfile.TemporaryDirectory() as d:
    c = os.path.join(d, "caller.c")
    with open(c, "w") as f:
        f.write(src)
    asm = subprocess.run([cc, "-m32", "-ffreestanding", "-O1", "-S", "-o", "-", "-I", include, c],
                         capture_output=True, text=True)
if asm.returncode != 0:
    print(asm.stderr)
    sys.exit(1)


def body(name):
    m = re.search(r"^%s:\n(.*?)\n\s*\.size" % name, asm.stdout, re.S | re.M)
    assert m, asm.stdout
    return m.group(1)


def check(name, expected):
    b = body(name)
    for value, reg in expected:
        assert re.search(r"movl\s+\$%d, %%%s" % (value, reg), b), "%s: %d not in %s\n%s" % (name, value, reg, b)
    assert "push" not in b, "%s pushes arguments:\n%s" % (name, b)


check("call_dbsync", [(11, "eax"), (22, "edx"), (33, "ecx")])
check("call_report", [(44, "eax"), (55, "edx")])
print("exports use EAX, EDX, ECX on i386")
