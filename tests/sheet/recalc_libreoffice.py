"""Recalculates an .xlsx workbook in LibreOffice Calc (headless) and prints
every cell's value as LibreOffice computes it, as JSON:

{"sheets": [{"name": ..., "cells": {"A1": value, ...}, "shown": {"A1": "1.234,500", ...}}]}

The formulas' cached values are removed from a copy first, so that every
formula value printed is one LibreOffice calculated, never one read from the
file.  LibreOffice saves the copy as .xlsx (private profile in a temporary
folder, the C locale), which openpyxl then reads with the computed values.
"shown" holds each cell as LibreOffice displays it (CSV "as shown"), to find
"###" in columns too narrow for their numbers.

usage: recalc_libreoffice.py BOOK.xlsx [--pdf OUT.pdf]
--pdf also writes the workbook as LibreOffice prints it.
"""
import csv
import glob
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile
import warnings

import openpyxl

warnings.simplefilter("ignore")

CACHED = re.compile(rb"(<f>[^<]*</f>)<v>[^<]*</v>")


def strip_cached(src, dst):
    with zipfile.ZipFile(src) as zin, zipfile.ZipFile(dst, "w", zipfile.ZIP_DEFLATED) as zout:
        for item in zin.infolist():
            data = zin.read(item.filename)
            if item.filename.startswith("xl/worksheets/"):
                data = CACHED.sub(rb"\1", data)
            zout.writestr(item, data)


def soffice(tmp, args):
    profile = "file://" + os.path.join(tmp, "profile")
    r = subprocess.run(["soffice", "-env:UserInstallation=" + profile, "--headless", "--norestore"] + args,
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=240,
                       env=dict(os.environ, LC_ALL="C.UTF-8", LANG="C.UTF-8"))
    if r.returncode != 0:
        raise RuntimeError("soffice failed: %s %s" % (r.stdout, r.stderr))


def main(argv):
    path = argv[1]
    pdf = argv[argv.index("--pdf") + 1] if "--pdf" in argv else None
    tmp = tempfile.mkdtemp(prefix="est026-recalc-")
    try:
        src = os.path.join(tmp, "book.xlsx")
        strip_cached(path, src)
        outdir = os.path.join(tmp, "out")
        os.mkdir(outdir)
        soffice(tmp, ["--convert-to", "xlsx:Calc MS Excel 2007 XML", "--outdir", outdir, src])
        # 44 comma, 34 quote, 76 UTF-8, 1 first line, cells as shown; -1 every sheet to a file.
        fltr = "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false,-1"
        soffice(tmp, ["--convert-to", fltr, "--outdir", outdir, src])
        if pdf:
            soffice(tmp, ["--convert-to", "pdf", "--outdir", outdir, src])
            shutil.copyfile(os.path.join(outdir, "book.pdf"), pdf)
        wb = openpyxl.load_workbook(os.path.join(outdir, "book.xlsx"), data_only=True)
        out = {"sheets": []}
        for ws in wb.worksheets:
            cells = {c.coordinate: c.value for row in ws.iter_rows() for c in row if c.value is not None}
            shown = {}
            name = os.path.join(outdir, "book-%s.csv" % ws.title)
            if not os.path.exists(name):
                name = os.path.join(outdir, "book.csv")
            if os.path.exists(name):
                with open(name, newline="", encoding="utf-8") as f:
                    for r0, line in enumerate(csv.reader(f)):
                        for c0, text in enumerate(line):
                            if text:
                                shown[openpyxl.utils.get_column_letter(c0 + 1) + str(r0 + 1)] = text
            out["sheets"].append({"name": ws.title, "cells": cells, "shown": shown})
        json.dump(out, sys.stdout, ensure_ascii=False, default=str)
        return 0
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
