#!/usr/bin/python3
"""The report's workbook (est026-report --workbook) against the PDF of the
same run.

Reads the workbook with openpyxl: the sheet "Estoque", its title, header
echoes, column titles, number formats, the SUBTOTAL formulas of every line
total and of the grand total (each over its own rows), outline levels,
frozen title rows, the autofilter, the print setup (A4, fitted to the page
width, title rows repeated) and column widths that hold every value of the
table.  Then has LibreOffice Calc recalculate it (recalc_libreoffice.py, the
cached values taken out first) and compares every line total and the grand
totals with the sums the PDF prints (pdftotext -layout): boxes, weight and
value, rounded as printed.  No cell may show "###" in LibreOffice.

usage: check_workbook.py --xlsx FILE --pdf FILE --recalc SCRIPT [--analytic] [--echo TEXT]...
Prints a JSON summary ({"lines": n, "details": n}) and exits 0 when
everything agrees; otherwise the differences on stderr, exit 1.
"""

import argparse
import json
import sys
import warnings

import openpyxl
from openpyxl.utils import get_column_letter

from report_sheet import layout_errors, narrow_cells, number, printed_sums, recalculated, shown

warnings.simplefilter("ignore")

FORMATS = {"Caixas": "#,##0", "Peso (kg)": "#,##0.000", "Valor Unit. (R$/kg)": "#,##0.000",
           "Valor Total (R$)": "#,##0.000"}
TOTALLED = ("Caixas", "Peso (kg)", "Valor Total (R$)")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--xlsx", required=True)
    ap.add_argument("--pdf", required=True)
    ap.add_argument("--recalc", required=True)
    ap.add_argument("--analytic", action="store_true")
    ap.add_argument("--echo", action="append", default=[])
    a = ap.parse_args()
    errors = []

    wb = openpyxl.load_workbook(a.xlsx)
    if wb.sheetnames != ["Estoque"]:
        errors.append("sheets %r" % wb.sheetnames)
    ws = wb.worksheets[0]
    title = ("Estoque Físico Valorizado Analítico (por Fornecedor)" if a.analytic
             else "Estoque Físico Valorizado Sintético")
    if ws["A1"].value != title:
        errors.append("title %r" % ws["A1"].value)

    # Column titles.
    titles_row = next((r for r in range(1, ws.max_row + 1) if ws.cell(r, 1).value == "Produto"), None)
    if titles_row is None:
        print("no column titles", file=sys.stderr)
        return 1
    wanted = ["Produto", "Descrição"] + (["Fornecedor"] if a.analytic else []) + \
        ["Caixas", "Peso (kg)", "Valor Unit. (R$/kg)", "Valor Total (R$)"]
    titles = [ws.cell(titles_row, c).value for c in range(1, len(wanted) + 2)]
    if titles != wanted + [None]:
        errors.append("column titles %r" % titles)
    col = {t: i + 1 for i, t in enumerate(wanted)}
    last = get_column_letter(len(wanted))

    # Header echoes above the titles.
    header = [ws.cell(r, c).value for r in range(2, titles_row) for c in range(1, len(wanted) + 1)]
    for e in a.echo:
        if e not in header:
            errors.append("header echo %r missing (have %r)" % (e, [h for h in header if h]))

    # The table: line groups, details, totals.
    rows = list(range(titles_row + 1, ws.max_row + 1))
    groups = []  # (code, header row, total row)
    details = 0
    grand = None
    header_row = None
    for r in rows:
        a_val = ws.cell(r, 1).value
        level = ws.row_dimensions[r].outlineLevel or 0
        if a_val == "Linha":
            header_row = r
            if level != 1:
                errors.append("row %d: line header at outline level %d" % (r, level))
        elif a_val == "Total da Linha":
            code = str(ws.cell(r, 2).value).split()[0]
            if str(ws.cell(header_row, 2).value) != str(ws.cell(r, 2).value):
                errors.append("row %d: total of %r under header %r" % (r, ws.cell(r, 2).value,
                                                                       ws.cell(header_row, 2).value))
            groups.append((code, header_row, r))
            if level != 0:
                errors.append("row %d: line total at outline level %d" % (r, level))
            for t in TOTALLED:
                L = get_column_letter(col[t])
                f = "=SUBTOTAL(9,%s%d:%s%d)" % (L, header_row + 1, L, r - 1)
                if ws.cell(r, col[t]).value != f:
                    errors.append("row %d %s: %r, expected %r" % (r, t, ws.cell(r, col[t]).value, f))
                if ws.cell(r, col[t]).number_format != FORMATS[t] or not ws.cell(r, col[t]).font.b:
                    errors.append("row %d %s: format %r" % (r, t, ws.cell(r, col[t]).number_format))
        elif a_val == "Total Geral":
            grand = r
            for t in TOTALLED:
                L = get_column_letter(col[t])
                f = "=SUBTOTAL(9,%s%d:%s%d)" % (L, titles_row + 1, L, r - 1)
                if ws.cell(r, col[t]).value != f:
                    errors.append("grand total %s: %r, expected %r" % (t, ws.cell(r, col[t]).value, f))
        elif a_val is not None:
            details += 1
            if level != 1:
                errors.append("row %d: detail at outline level %d" % (r, level))
            for t, fmt in FORMATS.items():
                c = ws.cell(r, col[t])
                if c.value is not None and (c.data_type != "n" or c.number_format != fmt):
                    errors.append("row %d %s: %r (%s) format %r" % (r, t, c.value, c.data_type, c.number_format))
    if grand is None:
        errors.append("no grand total row")

    # Frozen titles, filter, print setup.
    if grand is not None:
        errors += layout_errors(ws, titles_row, last, max(titles_row, grand - 1), "portrait")

    # LibreOffice's own sums.
    lo = recalculated(a.recalc, a.xlsx, "Estoque")
    if lo is None:
        return 1
    values, texts = lo

    # Widths: every value of the table whole, as LibreOffice shows it.
    errors += narrow_cells(texts, titles_row)
    for r in range(titles_row, (grand or titles_row) + 1):
        for c in range(1, len(wanted) + 1):
            v = values.get("%s%d" % (get_column_letter(c), r))
            if v is None or (c == 1 and isinstance(v, str) and r > titles_row):
                continue
            t = shown(v, 0 if wanted[c - 1] in ("Produto", "Caixas") else 3) if isinstance(v, (int, float)) \
                else str(v)
            width = ws.column_dimensions[get_column_letter(c)].width
            if len(t) > width:
                errors.append("%s%d: %r wider than its column (%.1f)" % (get_column_letter(c), r, t, width))

    printed, total, text = printed_sums(a.pdf)
    if [g[0] for g in groups] != [p[0] for p in printed]:
        errors.append("lines in the workbook %r, in the PDF %r" % ([g[0] for g in groups], [p[0] for p in printed]))

    def compare(where, row, tokens):
        if len(tokens) != 3:
            errors.append("%s: the PDF prints %r" % (where, tokens))
            return
        for t, printed_text, decimals in zip(TOTALLED, tokens, (0, 3, 3)):
            v = values.get("%s%d" % (get_column_letter(col[t]), row))
            if not isinstance(v, (int, float)):
                errors.append("%s %s: LibreOffice computed %r" % (where, t, v))
            elif shown(v, decimals) != printed_text:
                errors.append("%s %s: workbook %s (%r), PDF %s" % (where, t, shown(v, decimals), v, printed_text))

    for (code, _, row), (_, tokens) in zip(groups, printed):
        compare("line %s" % code, row, tokens)
    if grand is not None:
        if total is None:
            errors.append("no grand totals in the PDF")
        else:
            compare("grand total", grand, total)

    if errors:
        print("\n".join(errors[:60]), file=sys.stderr)
        return 1
    json.dump({"lines": len(groups), "details": details}, sys.stdout)
    return 0


if __name__ == "__main__":
    sys.exit(main())
