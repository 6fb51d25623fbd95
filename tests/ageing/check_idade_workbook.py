#!/usr/bin/python3
"""The ageing report's workbook sheet "Idade" against the expected sums and,
when given, the ageing report's PDF of the same run.

Reads the workbook with openpyxl: the sheets, the title, the column titles
(Produto, Descrição, then boxes, weight and value of each band and of the
total), number formats, the SUBTOTAL formulas of every line total and of
the grand total (each over its own rows), outline levels, frozen title
rows, the autofilter, the print setup (A4 landscape, fitted to the page
width, title rows repeated); the chart's table (a row a product line, each
value a reference to the line total row's cell of the same column) and the
native chart read from the file's XML (horizontal stacked bars, a legend,
one series a band, its values and categories bound to the table's cells).
Then has LibreOffice Calc recalculate it (recalc_libreoffice.py, the cached
values taken out first) and compares every line total and the grand totals,
per band and in total, with the expected sums, and the chart's cells of each
line, summed, with the line's total.  The PDF must print every line's and
the grand total's weight and value per band (but an empty band's, which it
leaves blank) and in total.  No cell may show "###".

usage: check_idade_workbook.py --xlsx FILE --expect JSON --recalc SCRIPT [--pdf FILE] [--sheets A,B]
JSON: {"title": ..., "bands": ["0 a 30", ...], "lines": [{"name": ..., "products": n,
       "bands": [[boxes, weight, value], ...]}, ...]}
Prints a JSON summary ({"lines": n, "details": n, "series": n}) and exits 0
when everything agrees; otherwise the differences on stderr, exit 1.
"""

import argparse
import json
import os
import re
import subprocess
import sys
import warnings
import xml.etree.ElementTree as ET
import zipfile

import openpyxl
from openpyxl.utils import get_column_letter

# The stock sheet's checker's helpers.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "est026_report"))
from report_sheet import layout_errors, narrow_cells, recalculated, shown  # noqa: E402

warnings.simplefilter("ignore")

MEASURES = (("Caixas", "#,##0", 0), ("Peso (kg)", "#,##0.000", 3), ("Valor (R$)", "#,##0.000", 3))
CHART_TITLE = "Valor (R$) por linha de produto e idade em dias"
C = "{http://schemas.openxmlformats.org/drawingml/2006/chart}"


def near(a, b):
    """Equal well below the last decimal shown (sums taken in another order differ in the last bits)."""
    return isinstance(a, (int, float)) and abs(a - b) <= max(5e-5, 1e-12 * abs(b))


def chart_xml(path):
    """The chart parts of the workbook and the sheets that draw them."""
    with zipfile.ZipFile(path) as z:
        names = z.namelist()
        charts = {n: ET.fromstring(z.read(n)) for n in names if re.match(r"xl/charts/chart\d+\.xml$", n)}
        drawn = [n for n in names if re.match(r"xl/worksheets/_rels/sheet\d+\.xml\.rels$", n)
                 and b"drawing" in z.read(n)]
    return charts, drawn


def ref_of(el):
    f = el.find(".//" + C + "f") if el is not None else None
    return f.text if f is not None else None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--xlsx", required=True)
    ap.add_argument("--expect", required=True)
    ap.add_argument("--recalc", required=True)
    ap.add_argument("--pdf")
    ap.add_argument("--sheets", default="Idade")
    a = ap.parse_args()
    with open(a.expect, encoding="utf-8") as f:
        want = json.load(f)
    bands = want["bands"]
    nb = len(bands)
    lines = want["lines"]
    errors = []

    wb = openpyxl.load_workbook(a.xlsx)
    if wb.sheetnames != a.sheets.split(","):
        errors.append("sheets %r, expected %r" % (wb.sheetnames, a.sheets.split(",")))
    if "Idade" not in wb.sheetnames:
        print("\n".join(errors + ["no sheet Idade"]), file=sys.stderr)
        return 1
    ws = wb["Idade"]
    if ws["A1"].value != want["title"]:
        errors.append("title %r" % ws["A1"].value)

    titles_row = next((r for r in range(1, ws.max_row + 1) if ws.cell(r, 1).value == "Produto"), None)
    if titles_row is None:
        print("no column titles", file=sys.stderr)
        return 1
    wanted = ["Produto", "Descrição"] + ["%s %s" % (m[0], b) for b in bands + ["Total"] for m in MEASURES]
    titles = [ws.cell(titles_row, c).value for c in range(1, len(wanted) + 2)]
    if titles != wanted + [None]:
        errors.append("column titles %r" % titles)
    ncol = len(wanted)
    last = get_column_letter(ncol)

    def col(band, measure):  # 1-based; band == nb: the total
        return 3 + 3 * band + measure

    # The table: line groups, details, totals; it ends at the grand total.
    groups, details, grand, header_row = [], 0, None, None
    for r in range(titles_row + 1, ws.max_row + 1):
        a_val = ws.cell(r, 1).value
        level = ws.row_dimensions[r].outlineLevel or 0
        if a_val == "Linha":
            header_row = r
            if level != 1:
                errors.append("row %d: line header at outline level %d" % (r, level))
        elif a_val in ("Total da Linha", "Total Geral"):
            first = header_row + 1 if a_val == "Total da Linha" else titles_row + 1
            if a_val == "Total da Linha":
                groups.append((ws.cell(r, 2).value, r))
                if ws.cell(header_row, 2).value != ws.cell(r, 2).value:
                    errors.append("row %d: total of %r under %r" % (r, ws.cell(r, 2).value,
                                                                  ws.cell(header_row, 2).value))
            else:
                grand = r
            if level != 0:
                errors.append("row %d: total at outline level %d" % (r, level))
            for c in range(3, ncol + 1):
                L = get_column_letter(c)
                f = "=SUBTOTAL(9,%s%d:%s%d)" % (L, first, L, r - 1)
                cell = ws.cell(r, c)
                if cell.value != f:
                    errors.append("row %d col %s: %r, expected %r" % (r, L, cell.value, f))
                if cell.number_format != MEASURES[(c - 3) % 3][1] or not cell.font.b:
                    errors.append("row %d col %s: format %r" % (r, L, cell.number_format))
            if a_val == "Total Geral":
                break
        elif a_val is not None:
            details += 1
            if level != 1:
                errors.append("row %d: detail at outline level %d" % (r, level))
            for c in range(3, ncol + 1):
                cell = ws.cell(r, c)
                if cell.data_type != "n" or cell.value is None or cell.number_format != MEASURES[(c - 3) % 3][1]:
                    errors.append("row %d col %d: %r (%s) format %r" % (r, c, cell.value, cell.data_type,
                                                                     cell.number_format))
    if grand is None:
        print("\n".join(errors + ["no grand total row"]), file=sys.stderr)
        return 1
    if [g[0] for g in groups] != [l["name"] for l in lines]:
        errors.append("lines %r, expected %r" % ([g[0] for g in groups], [l["name"] for l in lines]))
    if details != sum(l["products"] for l in lines):
        errors.append("%d product rows, expected %d" % (details, sum(l["products"] for l in lines)))

    errors += layout_errors(ws, titles_row, last, grand - 1, "landscape")

    # The chart's table below the grand total.
    t = next((r for r in range(grand + 1, ws.max_row + 1) if ws.cell(r, 1).value == CHART_TITLE), None)
    table = []  # rows of the product lines
    if t is None:
        errors.append("no chart table below the grand total")
    else:
        if ws.cell(t + 1, 2).value != "Linha":
            errors.append("chart table heading %r" % ws.cell(t + 1, 2).value)
        for k, b in enumerate(bands + ["Total"]):
            if ws.cell(t + 1, col(k, 2)).value != b:
                errors.append("chart table band %d: %r" % (k, ws.cell(t + 1, col(k, 2)).value))
        for i, (name, total_row) in enumerate(groups):
            r = t + 2 + i
            table.append(r)
            if ws.cell(r, 2).value != name:
                errors.append("chart table row %d: %r, expected %r" % (r, ws.cell(r, 2).value, name))
            for k in range(nb + 1):
                L = get_column_letter(col(k, 2))
                if ws.cell(r, col(k, 2)).value != "=%s%d" % (L, total_row):
                    errors.append("chart table %s%d: %r" % (L, r, ws.cell(r, col(k, 2)).value))

    # The native chart.
    charts, drawn = chart_xml(a.xlsx)
    series = []
    if len(charts) != 1 or len(drawn) != 1:
        errors.append("%d charts on %d sheets" % (len(charts), len(drawn)))
    elif table:
        root = next(iter(charts.values()))
        bar = root.find(".//" + C + "barChart")
        if bar is None:
            errors.append("not a bar chart")
        else:
            if bar.find(C + "barDir").get("val") != "bar":
                errors.append("bars not horizontal")
            if bar.find(C + "grouping").get("val") != "stacked":
                errors.append("grouping %r" % bar.find(C + "grouping").get("val"))
            if root.find(".//" + C + "legend") is None:
                errors.append("no legend")
            series = bar.findall(C + "ser")
            if len(series) != nb:
                errors.append("%d series, expected %d" % (len(series), nb))
            cats = "$B$%d:$B$%d" % (table[0], table[-1])
            for k, s in enumerate(series):
                tx = s.find(C + "tx")
                name = "".join(tx.itertext()) if tx is not None else None
                if name != bands[k]:
                    errors.append("series %d named %r" % (k, name))
                L = get_column_letter(col(k, 2))
                vals = "$%s$%d:$%s$%d" % (L, table[0], L, table[-1])
                for what, got, exp in (("values", ref_of(s.find(C + "val")), vals),
                                       ("categories", ref_of(s.find(C + "cat")), cats)):
                    if got is None or got.replace("'", "") != "Idade!" + exp:
                        errors.append("series %d %s bound to %r, expected Idade!%s" % (k, what, got, exp))

    # LibreOffice's own sums.
    lo = recalculated(a.recalc, a.xlsx, "Idade")
    if lo is None:
        return 1
    values, texts = lo
    errors += narrow_cells(texts, titles_row)

    def value(c, r):
        return values.get("%s%d" % (get_column_letter(c), r))

    def compare(where, row, sums):
        for k in range(nb + 1):
            for m in range(3):
                exp = sums[k][m]
                got = value(col(k, m), row)
                if not near(got, exp):
                    errors.append("%s band %d %s: LibreOffice %r, expected %r" % (where, k + 1, MEASURES[m][0],
                                                                                   got, exp))

    def with_total(bs):
        return bs + [[sum(b[m] for b in bs) for m in range(3)]]

    grand_sums = with_total([[sum(l["bands"][k][m] for l in lines) for m in range(3)] for k in range(nb)])
    for (name, row), l in zip(groups, lines):
        compare("line %s" % name, row, with_total(l["bands"]))
    compare("grand total", grand, grand_sums)
    for r, (name, total_row) in zip(table, groups):
        bars = [value(col(k, 2), r) for k in range(nb)]
        if not all(isinstance(b, (int, float)) for b in bars) or not near(sum(bars), value(col(nb, 2), total_row)):
            errors.append("chart cells of %s: %r, line total %r" % (name, bars, value(col(nb, 2), total_row)))

    if a.pdf:
        text = subprocess.run(["pdftotext", "-layout", "-enc", "UTF-8", a.pdf, "-"], check=True,
                              capture_output=True, text=True).stdout
        # A number is printed when its text starts after a blank or a letter:
        # narrow columns may set the next number right after it.
        def printed(s):
            return re.search(r"(?<![\d.,])" + re.escape(s), text) is not None

        for where, sums in [("line %s" % l["name"], with_total(l["bands"])) for l in lines] + \
                [("grand total", grand_sums)]:
            for k in range(nb + 1):
                for m in (1, 2):
                    s = shown(sums[k][m], 3)
                    if s != "0,000" and not printed(s):  # the report leaves an empty band blank
                        errors.append("%s band %d %s %s not printed in the PDF" % (where, k + 1, MEASURES[m][0], s))

    if errors:
        print("\n".join(errors[:60]), file=sys.stderr)
        return 1
    json.dump({"lines": len(groups), "details": details, "series": len(series)}, sys.stdout)
    return 0


if __name__ == "__main__":
    sys.exit(main())
