"""The engine's benchmark report built with ReportLab's platypus.

Same A4 page and margins, same columns, group header and footer rows with
their sums, grand total, a column-title row repeated on every page, and the
same embedded TrueType font (Liberation Sans).  Usage: ROWS OUT.pdf
Prints "mode=reportlab rows=... pages=... seconds=... peak_kb=...".
"""
import resource
import sys
import time

from reportlab.lib import colors
from reportlab.lib.pagesizes import A4
from reportlab.lib.units import mm
from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.ttfonts import TTFont
from reportlab.platypus import SimpleDocTemplate, Table, TableStyle

FONTS = "/usr/share/fonts/truetype/liberation/"
# platypus splits one long table page by page and measures the rest again
# each time; tables of this many rows keep that from growing quadratically.
CHUNK = 1000


def rows(n):
    for r in range(n):
        line = r // 40 + 1
        boxes = r % 13
        weight = boxes * 18.125 + (r % 7) * 0.5
        unit = 12.5 + (r % 5)
        yield line, "%d LINHA DE PRODUTOS %d" % (line, line), 1000 + r, \
            "PRODUTO CONGELADO %d" % r, boxes, weight, unit, weight * unit


def num(v, dec):
    s = "{:,.{}f}".format(v, dec)
    return s.replace(",", "X").replace(".", ",").replace("X", ".")


def main():
    n = int(sys.argv[1])
    out = sys.argv[2]
    t0 = time.perf_counter()
    c0 = time.process_time()
    pdfmetrics.registerFont(TTFont("LiberationSans", FONTS + "LiberationSans-Regular.ttf"))
    pdfmetrics.registerFont(TTFont("LiberationSans-Bold", FONTS + "LiberationSans-Bold.ttf"))
    title = ["Produto", "Descrição", "Caixas", "Peso", "Valor Unit.", "Valor Total"]
    widths = [13.5 * mm, 106.5 * mm, 20 * mm, 18.8 * mm, 16.2 * mm, 22.3 * mm]
    base = [
        ("FONT", (0, 0), (-1, 0), "LiberationSans-Bold", 8),
        ("FONT", (0, 1), (-1, -1), "LiberationSans", 7),
        ("ALIGN", (2, 0), (-1, -1), "RIGHT"),
        ("ALIGN", (0, 0), (0, -1), "RIGHT"),
        ("LINEBELOW", (0, 0), (-1, 0), 0.75, colors.black),
        ("TOPPADDING", (0, 0), (-1, -1), 0.5),
        ("BOTTOMPADDING", (0, 0), (-1, -1), 0.5),
    ]
    story = []
    data, style = [title], list(base)

    def flush():
        nonlocal data, style
        if len(data) > 1:
            story.append(Table(data, colWidths=widths, repeatRows=1, style=TableStyle(style)))
        data, style = [title], list(base)

    def bold_row(cells, size=7):
        data.append(cells)
        i = len(data) - 1
        style.append(("FONT", (0, i), (-1, i), "LiberationSans-Bold", size))

    current, sums, grand = None, [0, 0.0, 0.0], [0, 0.0, 0.0]
    for line, desc, code, prod, boxes, weight, unit, total in rows(n):
        if line != current:
            if current is not None:
                bold_row(["", "Total Linha", num(sums[0], 0), num(sums[1], 3), "", num(sums[2], 3)])
                if len(data) > CHUNK:
                    flush()
            current, sums = line, [0, 0.0, 0.0]
            bold_row(["Linha", desc, "", "", "", ""], 9)
        sums[0] += boxes; sums[1] += weight; sums[2] += total
        grand[0] += boxes; grand[1] += weight; grand[2] += total
        data.append([str(code), prod, num(boxes, 0) if boxes else "", num(weight, 3) if weight else "",
                     num(unit, 3), num(total, 3)])
    if current is not None:
        bold_row(["", "Total Linha", num(sums[0], 0), num(sums[1], 3), "", num(sums[2], 3)])
    bold_row(["", "Total Geral", num(grand[0], 0), num(grand[1], 3), "", num(grand[2], 3)])
    flush()

    pages = [0]

    def footer(canvas, doc):
        pages[0] = doc.page
        canvas.setFont("LiberationSans", 8)
        canvas.drawRightString(A4[0] - 6.35 * mm, 8 * mm, "Página %d" % doc.page)
        canvas.setFont("LiberationSans-Bold", 14)
        canvas.drawRightString(A4[0] - 6.35 * mm, A4[1] - 14 * mm, "Estoque Físico Valorizado Sintético")

    doc = SimpleDocTemplate(out, pagesize=A4, leftMargin=6.35 * mm, rightMargin=6.35 * mm,
                            topMargin=22 * mm, bottomMargin=12 * mm)
    doc.build(story, onFirstPage=footer, onLaterPages=footer)
    seconds = time.perf_counter() - t0
    cpu = time.process_time() - c0
    peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    print("mode=reportlab rows=%d pages=%d seconds=%.4f cpu_seconds=%.4f peak_kb=%d" % (n, pages[0], seconds, cpu, peak))


if __name__ == "__main__":
    main()
