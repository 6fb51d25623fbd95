"""Spreadsheet export benchmark, Python side: the same cells written by
openpyxl in its write-only mode (what a Python user picks for a large sheet),
the same two sheets and date formats.

    openpyxl_export.py CELLS.tsv OUT.xlsx

The cells are read into memory first (not timed).  Prints one line:
    rows=N cpu_seconds=S peak_kb=P
"""
import datetime
import resource
import sys
import time

import openpyxl
from openpyxl.cell import WriteOnlyCell

ORIGIN = datetime.datetime(1899, 12, 30)


def main(src, out):
    with open(src, encoding="utf-8") as f:
        types = f.readline().rstrip("\n").split("\t")
        titles = f.readline().rstrip("\n").split("\t")
        rows = []
        for line in f:
            values = line.rstrip("\n").split("\t")
            row = []
            for t, v in zip(types, values):
                if t == "s":
                    row.append(v if v else None)
                elif t == "i":
                    row.append(int(v))
                elif t == "n":
                    row.append(float(v))
                else:
                    row.append(ORIGIN + datetime.timedelta(days=float(v)))
            rows.append(row)

    c0 = time.process_time()
    wb = openpyxl.Workbook(write_only=True)
    ws = wb.create_sheet("Relatório")
    wb.create_sheet("Sheet2")
    ws.append(titles)
    dated = [i for i, t in enumerate(types) if t == "d"]
    for row in rows:
        for i in dated:
            v = row[i]
            c = WriteOnlyCell(ws, value=v)
            timed = v.hour or v.minute or v.second
            c.number_format = "dd/mm/yyyy hh:mm:ss" if timed else "dd/mm/yyyy"
            row[i] = c
        ws.append(row)
    wb.save(out)
    cpu = time.process_time() - c0
    peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    print("rows=%d cpu_seconds=%.4f peak_kb=%d" % (len(rows), cpu, peak))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
