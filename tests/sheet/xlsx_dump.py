"""Reads an .xlsx workbook with openpyxl and prints it as JSON.

{"sheets": [{"name": ..., "cells": [[row, col, type, value], ...],
             "widths": {"A": 12.0, ...}, "max_row": n}]}

Rows and columns are counted from 0.  type is openpyxl's data type: "s" text,
"n" number, "d" date-time (value as "YYYY-MM-DDTHH:MM:SS"), "b" boolean.
"""
import datetime
import json
import re
import sys

import warnings

import openpyxl

warnings.simplefilter("ignore")


ESCAPED = re.compile("_x([0-9A-Fa-f]{4})_")


def xstring(text):
    """A cell's text as a spreadsheet shows it: every "_xHHHH_" of the file's
    text is the character HHHH (read left to right).  openpyxl decodes shared
    strings only in part and inline strings not at all."""
    return ESCAPED.sub(lambda m: chr(int(m.group(1), 16)), text)


def value_of(cell):
    v = cell.value
    if isinstance(v, str):
        return xstring(v)
    if isinstance(v, datetime.datetime):
        return v.strftime("%Y-%m-%dT%H:%M:%S")
    if isinstance(v, datetime.date):
        return v.strftime("%Y-%m-%dT00:00:00")
    if isinstance(v, datetime.time):
        return v.strftime("T%H:%M:%S")
    return v


def main(path):
    # Opened as a stream: openpyxl judges a file name by its extension, and
    # a workbook may be saved under any name.
    with open(path, "rb") as f:
        wb = openpyxl.load_workbook(f)
    out = {"sheets": []}
    for ws in wb.worksheets:
        cells = []
        for row in ws.iter_rows():
            for c in row:
                if c.value is None:
                    continue
                cells.append([c.row - 1, c.column - 1, c.data_type, value_of(c)])
        widths = {k: v.width for k, v in ws.column_dimensions.items() if v.customWidth}
        out["sheets"].append({"name": ws.title, "cells": cells, "widths": widths,
                              "number_formats": sorted({c.number_format for r in ws.iter_rows() for c in r
                                                        if c.value is not None})})
    json.dump(out, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main(sys.argv[1])
