#!/usr/bin/python3
"""Reads the box list's workbook (the sheet "Caixas") with openpyxl and prints
one JSON object: the sheet's name and title, the column titles, every box row
(box number, weight, value), the group total rows and the grand total row with
their formulas and the values the writer cached for them."""
import json
import sys

import openpyxl


def main(path):
    formulas = openpyxl.load_workbook(path, data_only=False)
    values = openpyxl.load_workbook(path, data_only=True)
    ws, wv = formulas.worksheets[0], values.worksheets[0]
    out = {"sheets": formulas.sheetnames, "title": ws.cell(1, 1).value, "titles": None,
           "boxes": [], "groups": [], "total": None, "freeze": ws.freeze_panes,
           "filter": ws.auto_filter.ref}
    titles_row = None
    for r in range(1, ws.max_row + 1):
        first = ws.cell(r, 1).value
        if first == "Caixa" or first == "Caja" or first == "Box":
            titles_row = r
            out["titles"] = [ws.cell(r, c).value for c in range(1, ws.max_column + 1)]
            break
    if titles_row is None:
        print(json.dumps(out))
        return
    weight = out["titles"].index(next(t for t in out["titles"] if t.startswith(("Peso", "Weight")))) + 1
    value = len(out["titles"])
    for r in range(titles_row + 1, ws.max_row + 1):
        first = ws.cell(r, 1).value
        if isinstance(first, (int, float)):
            out["boxes"].append([int(first), wv.cell(r, weight).value or 0, wv.cell(r, value).value or 0])
        elif isinstance(first, str) and first.startswith("Total"):
            row = {"row": r, "label": first,
                   "weight_formula": ws.cell(r, weight).value, "weight": wv.cell(r, weight).value,
                   "value_formula": ws.cell(r, value).value, "value": wv.cell(r, value).value}
            if r == ws.max_row:
                out["total"] = row
            else:
                out["groups"].append(row)
    print(json.dumps(out))


if __name__ == "__main__":
    main(sys.argv[1])
