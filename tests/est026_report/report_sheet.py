"""What the checkers of the report's PDF and workbook sheets share: the
numbers as the report prints them, the sums its PDF prints, the sheet's
frozen titles, filter and print setup, and the cells as LibreOffice
computes and shows them."""

import json
import re
import subprocess
import sys


NUMBER = re.compile(r"^-?\d{1,3}(\.\d{3})*(,\d+)?$")


def number(text):
    """A number as the report prints it, read back."""
    return float(text.replace(".", "").replace(",", "."))


def printed_sums(pdf, one_total=False):
    """The PDF's text (pdftotext -layout), each product line's code with the
    sums line that closes its group ("Linha <code> ..." header), and the
    grand totals: the last all-number line after a group's sums (with
    one_total, a second such line raises AssertionError)."""
    text = subprocess.run(["pdftotext", "-layout", "-enc", "UTF-8", pdf, "-"], check=True,
                          capture_output=True, text=True).stdout
    groups, total, current = [], None, None
    for line in text.splitlines():
        m = re.match(r"^\s*Linha\s+(\S+)\s", line)
        if m:
            current = m.group(1)
            continue
        tokens = line.split()
        if not tokens or not all(NUMBER.match(t) for t in tokens):
            continue
        if current is not None:
            groups.append((current, tokens))
            current = None
        elif groups:
            if one_total and total is not None:
                raise AssertionError("two lines of grand totals: %r and %r" % (total, tokens))
            total = tokens
    return groups, total, text


def shown(v, decimals):
    """A number as the report prints it (grouped with '.', decimal ',')."""
    s = "{:,.{d}f}".format(v, d=decimals)
    return s.replace(",", "_").replace(".", ",").replace("_", ".")


def layout_errors(ws, titles_row, last_column, filter_last_row, orientation):
    """Titles frozen, the autofilter from the titles to `filter_last_row`,
    A4 in `orientation` fitted to the page width, title rows repeated."""
    errors = []
    if ws.freeze_panes != "A%d" % (titles_row + 1):
        errors.append("frozen at %r" % ws.freeze_panes)
    if ws.auto_filter.ref != "A%d:%s%d" % (titles_row, last_column, filter_last_row):
        errors.append("filter %r" % ws.auto_filter.ref)
    ps = ws.page_setup
    if int(ps.paperSize or 0) != 9 or ps.orientation != orientation:
        errors.append("paper %r %r" % (ps.paperSize, ps.orientation))
    if not (ws.sheet_properties.pageSetUpPr and ws.sheet_properties.pageSetUpPr.fitToPage) or \
            int(ps.fitToWidth if ps.fitToWidth is not None else 1) != 1 or int(ps.fitToHeight) != 0:
        errors.append("not fitted to the page width: %r %r" % (ps.fitToWidth, ps.fitToHeight))
    if ws.print_title_rows != "$1:$%d" % titles_row:
        errors.append("title rows %r" % ws.print_title_rows)
    return errors


def recalculated(recalc, xlsx, sheet):
    """The sheet's cells as LibreOffice computes them and as it shows them;
    None (the reason on stderr) when it failed."""
    out = subprocess.run([sys.executable, recalc, xlsx], capture_output=True, text=True)
    if out.returncode != 0:
        print("recalculation failed: %s" % out.stderr, file=sys.stderr)
        return None
    lo = next(s for s in json.loads(out.stdout)["sheets"] if s["name"] == sheet)
    return lo["cells"], lo["shown"]


def narrow_cells(texts, first_row):
    """Cells from `first_row` down that LibreOffice shows as "###"."""
    return ["%s shows %r: the column is too narrow" % (ref, t) for ref, t in texts.items()
            if int(re.sub(r"[A-Z]+", "", ref)) >= first_row and t and set(t) == {"#"}]
