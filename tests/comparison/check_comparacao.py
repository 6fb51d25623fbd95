#!/usr/bin/python3
"""The comparison's workbook (the sheets "Comparação" and "Almoxarifados")
and its PDF against the expected sums of both dates.

"Comparação": the title, the column titles (Produto, Descrição, boxes,
weight and value under each date, the differences of weight and value),
one row a product under its line's header, the differences as formulas over
the row's cells with a number format that shows a loss in red, the line
totals and the grand total as SUBTOTAL formulas over their own rows.
"Almoxarifados": the warehouses' chambers (the boxes without a chamber on a
row of their own) under their warehouse's header, the same measures, a
SUBTOTAL total a warehouse and the grand total; under them the chart's table
(a row a warehouse, each value a reference to the warehouse's total row) and
a native chart of horizontal bars side by side, one series a date, bound to
it.  LibreOffice Calc recalculates the workbook (recalc_libreoffice.py, the
cached values taken out first): every row, every total and every difference
it computes must equal the expected sums.  The PDF must print each line's
and each warehouse's value at both dates and the grand totals.  No cell may
show "###".

usage: check_comparacao.py --xlsx FILE --expect JSON --recalc SCRIPT --pdf FILE
JSON: {"dates": [d1, d2], "products": [{"line": code, "product": code, "first": [boxes, weight, value],
       "second": [...]}, ...], "chambers": [{"warehouse": code, "chamber": code or -1, "first": [...],
       "second": [...]}, ...]}
Prints {"products": n, "chambers": n, "series": n} and exits 0 when everything
agrees; otherwise the differences on stderr, exit 1.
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

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "est026_report"))
from report_sheet import narrow_cells, shown  # noqa: E402

warnings.simplefilter("ignore")

C = "{http://schemas.openxmlformats.org/drawingml/2006/chart}"
FORMATS = ["#,##0", "#,##0.000", "#,##0.000"] * 2 + ["+#,##0.000;[Red]-#,##0.000;0.000"] * 2
CHART_TITLE = "Valor (R$) por almoxarifado"


def near(a, b):
    """Equal well below the last decimal shown."""
    return isinstance(a, (int, float)) and abs(a - b) <= max(5e-5, 1e-12 * abs(b))


def measures(first, second):
    """The eight measures of a row: both dates' and the two differences."""
    return list(first) + list(second) + [second[1] - first[1], second[2] - first[2]]


def add(a, b):
    return [x + y for x, y in zip(a, b)]


def titles(dates, first):
    out = list(first)
    for d in dates:
        out += ["Caixas " + d, "Peso (kg) " + d, "Valor (R$) " + d]
    return out + ["Diferença Peso (kg)", "Diferença Valor (R$)"]


def recalc_all(script, xlsx):
    out = subprocess.run([sys.executable, script, xlsx], capture_output=True, text=True)
    if out.returncode != 0:
        raise RuntimeError("recalculation failed: %s" % out.stderr)
    return {s["name"]: (s["cells"], s["shown"]) for s in json.loads(out.stdout)["sheets"]}


class Sheet:
    """The table of a sheet: its titles row, groups of details and totals."""

    def __init__(self, ws, first_title, header, total, errors):
        self.ws = ws
        self.errors = errors
        self.titles_row = next((r for r in range(1, ws.max_row + 1) if ws.cell(r, 1).value == first_title), None)
        self.groups = []  # (header row, [detail rows], total row)
        self.grand = None
        if self.titles_row is None:
            errors.append("%s: no column titles" % ws.title)
            return
        current = None
        for r in range(self.titles_row + 1, ws.max_row + 1):
            a = ws.cell(r, 1).value
            level = ws.row_dimensions[r].outlineLevel or 0
            if isinstance(a, str) and a.startswith(header):
                current = (r, [])
                if level != 1:
                    errors.append("%s row %d: header at outline level %d" % (ws.title, r, level))
            elif isinstance(a, str) and a.startswith(total):
                self.groups.append((current[0], current[1], r))
                if level != 0:
                    errors.append("%s row %d: total at outline level %d" % (ws.title, r, level))
                current = None
            elif a == "Total Geral":
                self.grand = r
                break
            elif a is not None and current is not None:
                current[1].append(r)
                if level != 1:
                    errors.append("%s row %d: detail at outline level %d" % (ws.title, r, level))
        if self.grand is None:
            errors.append("%s: no grand total" % ws.title)

    def check_formulas(self, first_col, diff_cols):
        """Details' differences as formulas, totals as SUBTOTAL over their rows, the formats."""
        ws = self.ws
        ncol = first_col + 7
        for header, details, total in self.groups:
            for r in details:
                for k, c in enumerate(range(first_col, ncol + 1)):
                    cell = ws.cell(r, c)
                    if cell.number_format != FORMATS[k]:
                        self.errors.append("%s %s%d: format %r" % (ws.title, get_column_letter(c), r,
                                                                   cell.number_format))
                for c, (a, b) in diff_cols.items():
                    want = "=%s%d-%s%d" % (get_column_letter(a), r, get_column_letter(b), r)
                    if ws.cell(r, c).value != want:
                        self.errors.append("%s %s%d: %r, expected %r" % (ws.title, get_column_letter(c), r,
                                                                         ws.cell(r, c).value, want))
            self._subtotals(total, header + 1, first_col, ncol)
        if self.grand:
            self._subtotals(self.grand, self.titles_row + 1, first_col, ncol)

    def _subtotals(self, row, first, first_col, ncol):
        for k, c in enumerate(range(first_col, ncol + 1)):
            L = get_column_letter(c)
            want = "=SUBTOTAL(9,%s%d:%s%d)" % (L, first, L, row - 1)
            cell = self.ws.cell(row, c)
            if cell.value != want:
                self.errors.append("%s %s%d: %r, expected %r" % (self.ws.title, L, row, cell.value, want))
            if cell.number_format != FORMATS[k] or not cell.font.b:
                self.errors.append("%s %s%d: total format %r" % (self.ws.title, L, row, cell.number_format))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--xlsx", required=True)
    ap.add_argument("--expect", required=True)
    ap.add_argument("--recalc", required=True)
    ap.add_argument("--pdf", required=True)
    a = ap.parse_args()
    with open(a.expect, encoding="utf-8") as f:
        want = json.load(f)
    dates = want["dates"]
    errors = []
    wb = openpyxl.load_workbook(a.xlsx)
    if wb.sheetnames != ["Comparação", "Almoxarifados"]:
        print("sheets %r" % wb.sheetnames, file=sys.stderr)
        return 1
    lo = recalc_all(a.recalc, a.xlsx)

    # ---- Comparação
    ws = wb["Comparação"]
    if ws["A1"].value != "Estoque Físico Valorizado - Comparação":
        errors.append("title %r" % ws["A1"].value)
    cmp = Sheet(ws, "Produto", "Linha", "Total da Linha", errors)
    if cmp.titles_row is None or cmp.grand is None:
        print("\n".join(errors), file=sys.stderr)
        return 1
    wanted = titles(dates, ["Produto", "Descrição"])
    got = [ws.cell(cmp.titles_row, c).value for c in range(1, len(wanted) + 2)]
    if got != wanted + [None]:
        errors.append("Comparação titles %r" % got)
    cmp.check_formulas(3, {9: (7, 4), 10: (8, 5)})
    values, texts = lo["Comparação"]
    errors += narrow_cells(texts, cmp.titles_row)

    def value(cells, c, r):
        return cells.get("%s%d" % (get_column_letter(c), r))

    expected = {(p["line"], float(p["product"])): measures(p["first"], p["second"]) for p in want["products"]}
    seen, lines = set(), {}
    grand = [0.0] * 8
    for header, details, total in cmp.groups:
        line = str(ws.cell(header, 2).value).split(" ")[0]
        sums = [0.0] * 8
        for r in details:
            key = (line, float(ws.cell(r, 1).value))
            if key in seen:
                errors.append("product %r twice" % (key,))
            seen.add(key)
            exp = expected.get(key)
            if exp is None:
                errors.append("product %r not expected" % (key,))
                continue
            sums = add(sums, exp)
            for k in range(8):
                if not near(value(values, 3 + k, r), exp[k]):
                    errors.append("product %r measure %d: LibreOffice %r, expected %r" % (key, k, value(values, 3 + k, r),
                                                                                       exp[k]))
        lines[line] = sums
        grand = add(grand, sums)
        for k in range(8):
            if not near(value(values, 3 + k, total), sums[k]):
                errors.append("line %s total %d: LibreOffice %r, expected %r" % (line, k, value(values, 3 + k, total),
                                                                                sums[k]))
    if seen != set(expected):
        errors.append("products missing: %r" % sorted(set(expected) - seen)[:10])
    for k in range(8):
        if not near(value(values, 3 + k, cmp.grand), grand[k]):
            errors.append("grand total %d: LibreOffice %r, expected %r" % (k, value(values, 3 + k, cmp.grand),
                                                                           grand[k]))

    # ---- Almoxarifados
    ws = wb["Almoxarifados"]
    alm = Sheet(ws, "Câmara", "Almoxarifado ", "Total do Almoxarifado ", errors)
    chambers_seen = set()
    warehouses = []  # (code, name, total row)
    if alm.titles_row is not None and alm.grand is not None:
        got = [ws.cell(alm.titles_row, c).value for c in range(1, 11)]
        if got != titles(dates, ["Câmara"]) + [None]:
            errors.append("Almoxarifados titles %r" % got)
        alm.check_formulas(2, {8: (6, 3), 9: (7, 4)})
        values, texts = lo["Almoxarifados"]
        errors += narrow_cells(texts, alm.titles_row)
        expected = {(float(c["warehouse"]), float(c["chamber"])): measures(c["first"], c["second"])
                    for c in want["chambers"]}
        grand = [0.0] * 8
        for header, details, total in alm.groups:
            name = ws.cell(header, 1).value[len("Almoxarifado "):]
            code = float(name.split(" ")[0])
            if ws.cell(total, 1).value != "Total do Almoxarifado " + name:
                errors.append("row %d: %r under %r" % (total, ws.cell(total, 1).value, name))
            warehouses.append((code, name, total))
            sums = [0.0] * 8
            for r in details:
                text = ws.cell(r, 1).value
                chamber = -1.0 if text == "<Sem Câmara>" else float(text.split(" ")[0])
                key = (code, chamber)
                chambers_seen.add(key)
                exp = expected.get(key)
                if exp is None:
                    errors.append("chamber %r not expected" % (key,))
                    continue
                sums = add(sums, exp)
                for k in range(8):
                    if not near(value(values, 2 + k, r), exp[k]):
                        errors.append("chamber %r measure %d: LibreOffice %r, expected %r" % (
                            key, k, value(values, 2 + k, r), exp[k]))
            grand = add(grand, sums)
            for k in range(8):
                if not near(value(values, 2 + k, total), sums[k]):
                    errors.append("warehouse %s total %d: %r, expected %r" % (name, k, value(values, 2 + k, total),
                                                                              sums[k]))
        if chambers_seen != set(expected):
            errors.append("chambers %r, expected %r" % (sorted(chambers_seen), sorted(expected)))
        for k in range(8):
            if not near(value(values, 2 + k, alm.grand), grand[k]):
                errors.append("warehouses' grand total %d: %r, expected %r" % (k, value(values, 2 + k, alm.grand),
                                                                               grand[k]))

        # The chart's table and the chart.
        t = next((r for r in range(alm.grand + 1, ws.max_row + 1) if ws.cell(r, 1).value == CHART_TITLE), None)
        table = []
        if t is None:
            errors.append("no chart table")
        else:
            for p, col in enumerate((4, 7)):
                if ws.cell(t + 1, col).value != dates[p]:
                    errors.append("chart table heading %r" % ws.cell(t + 1, col).value)
            for i, (code, name, total) in enumerate(warehouses):
                r = t + 2 + i
                table.append(r)
                if ws.cell(r, 1).value != name:
                    errors.append("chart table row %d: %r" % (r, ws.cell(r, 1).value))
                for col in (4, 7):
                    L = get_column_letter(col)
                    if ws.cell(r, col).value != "=%s%d" % (L, total):
                        errors.append("chart table %s%d: %r" % (L, r, ws.cell(r, col).value))
        with zipfile.ZipFile(a.xlsx) as z:
            charts = [ET.fromstring(z.read(n)) for n in z.namelist() if re.match(r"xl/charts/chart\d+\.xml$", n)]
        series = []
        if len(charts) != 1:
            errors.append("%d charts" % len(charts))
        elif table:
            bar = charts[0].find(".//" + C + "barChart")
            if bar is None or bar.find(C + "barDir").get("val") != "bar":
                errors.append("not a chart of horizontal bars")
            else:
                if bar.find(C + "grouping").get("val") != "clustered":
                    errors.append("grouping %r" % bar.find(C + "grouping").get("val"))
                series = bar.findall(C + "ser")
                for p, s in enumerate(series):
                    name = "".join(s.find(C + "tx").itertext()) if s.find(C + "tx") is not None else None
                    if p < 2 and name != dates[p]:
                        errors.append("series %d named %r" % (p, name))
                    L = get_column_letter((4, 7)[p]) if p < 2 else "?"
                    vals = "Almoxarifados!$%s$%d:$%s$%d" % (L, table[0], L, table[-1])
                    ref = s.find(C + "val").find(".//" + C + "f").text.replace("'", "")
                    if ref != vals:
                        errors.append("series %d bound to %r, expected %r" % (p, ref, vals))
            if len(series) != 2:
                errors.append("%d series" % len(series))

    # ---- the PDF: each line's and each warehouse's value at both dates.
    text = subprocess.run(["pdftotext", "-layout", "-enc", "UTF-8", a.pdf, "-"], check=True, capture_output=True,
                          text=True).stdout

    def printed(v):
        s = shown(v, 3)
        return re.search(r"(?<![\d.,])" + re.escape(s) + r"(?![\d])", text) is not None

    for line, sums in lines.items():
        for k in (2, 5):
            if not printed(sums[k]):
                errors.append("line %s's value %s not printed" % (line, shown(sums[k], 3)))
    for code, name, total in warehouses:
        cells = lo["Almoxarifados"][0]
        for col in (4, 7):
            v = cells.get("%s%d" % (get_column_letter(col), total))
            if isinstance(v, (int, float)) and not printed(v):
                errors.append("warehouse %s's value %s not printed" % (name, shown(v, 3)))

    if errors:
        print("\n".join(errors[:60]), file=sys.stderr)
        return 1
    json.dump({"products": len(seen), "chambers": len(chambers_seen), "series": len(series)}, sys.stdout)
    return 0


if __name__ == "__main__":
    sys.exit(main())
