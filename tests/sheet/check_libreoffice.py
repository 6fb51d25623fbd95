"""Opens an .xlsx workbook in LibreOffice Calc (headless) and checks that it
shows the same cells as openpyxl reads.

Every worksheet is converted to CSV by soffice (a private profile in a
temporary folder, so that no running LibreOffice is disturbed); each CSV
field is compared with the openpyxl cell: texts equal, numbers equal as
numbers, date-times equal as dd/mm/yyyy[ hh:mm:ss].  Exit status 0 when all
agree, 1 with the differences on stderr otherwise.
"""
import csv
import datetime
import glob
import os
import shutil
import subprocess
import sys
import tempfile

import openpyxl

from xlsx_dump import xstring


def expected_text(v):
    if isinstance(v, datetime.time):
        # openpyxl reads the day-number origin as a time of day.
        v = datetime.datetime.combine(datetime.date(1899, 12, 30), v)
    if isinstance(v, datetime.datetime):
        if v.hour or v.minute or v.second:
            return v.strftime("%d/%m/%Y %H:%M:%S")
        return v.strftime("%d/%m/%Y")
    return v


def same(csv_text, v):
    if isinstance(v, str):
        v = xstring(v)
    if v is None:
        return csv_text == ""
    if isinstance(v, bool):
        return csv_text.upper() in ("TRUE", "FALSE") and (csv_text.upper() == "TRUE") == v
    if isinstance(v, (int, float)):
        try:
            return abs(float(csv_text) - float(v)) <= 1e-9 * max(1.0, abs(float(v)))
        except ValueError:
            return False
    return csv_text == expected_text(v)


def main(path):
    wb = openpyxl.load_workbook(path)
    tmp = tempfile.mkdtemp(prefix="est026-lo-")
    try:
        profile = "file://" + os.path.join(tmp, "profile")
        src = os.path.join(tmp, "book.xlsx")
        shutil.copyfile(path, src)
        # 44 comma, 34 quote, 76 UTF-8, 1 first line, cells as shown; -1 = every sheet to a file of its own.
        fltr = 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false,-1'
        r = subprocess.run(["soffice", "-env:UserInstallation=" + profile, "--headless", "--norestore",
                            "--convert-to", fltr, "--outdir", tmp, src],
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=180,
                           # Numbers in the CSV as C writes them, whatever the user's locale.
                           env=dict(os.environ, LC_ALL="C.UTF-8", LANG="C.UTF-8"))
        files = sorted(glob.glob(os.path.join(tmp, "book*.csv")))
        if r.returncode != 0 or not files:
            print("soffice failed: %s %s" % (r.stdout, r.stderr), file=sys.stderr)
            return 1
        errors = []
        for ws in wb.worksheets:
            name = os.path.join(tmp, "book-%s.csv" % ws.title)
            if len(wb.worksheets) == 1 and not os.path.exists(name):
                name = os.path.join(tmp, "book.csv")
            if not os.path.exists(name):
                if ws.max_row <= 1 and ws.cell(1, 1).value is None:
                    continue   # an empty sheet may give no file
                errors.append("no CSV for sheet %r (have %s)" % (ws.title, files))
                continue
            with open(name, newline="", encoding="utf-8") as f:
                rows = list(csv.reader(f))
            for row in ws.iter_rows():
                for c in row:
                    r0, c0 = c.row - 1, c.column - 1
                    text = rows[r0][c0] if r0 < len(rows) and c0 < len(rows[r0]) else ""
                    if not same(text, c.value):
                        errors.append("%s!%s: LibreOffice %r, openpyxl %r" % (ws.title, c.coordinate, text, c.value))
            # LibreOffice must not show more than openpyxl reads.
            for r0, line in enumerate(rows):
                for c0, text in enumerate(line):
                    if text and ws.cell(r0 + 1, c0 + 1).value is None:
                        errors.append("%s: LibreOffice shows %r at row %d col %d, openpyxl nothing"
                                      % (ws.title, text, r0 + 1, c0 + 1))
        if errors:
            print("\n".join(errors[:50]), file=sys.stderr)
            return 1
        print("LibreOffice and openpyxl agree on %d sheet(s)" % len(wb.worksheets))
        return 0
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
