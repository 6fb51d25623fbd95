"""The engine's benchmark report built with ReportLab's platypus.

Same A4 page and margins, the stock report's page header (title, filter
echoes, check marks, code box, column titles) and footer on every page, the
same columns, group header and footer rows with their sums, grand total, and
the same embedded TrueType fonts (Liberation Sans).  Usage: ROWS OUT.pdf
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
    pdfmetrics.registerFont(TTFont("LiberationSans-Oblique", FONTS + "LiberationSans-Italic.ttf"))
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

    # The stock report's page header and footer (same texts and places as
    # the engine's layout, mm from the top left of the printable area).
    M = 6.35
    italic_labels = [("Empresa:", 24.6, 21.4), ("Estoque em:", 169.1, 21.4), ("Linha:", 24.6, 25.1),
                     ("Câmara:", 24.6, 28.8), ("Contrato:", 24.6, 32.5), ("Tipo Conservação:", 24.5, 36.2),
                     ("SIF:", 121.2, 36.2), ("Produto:", 24.4, 40.0), ("Espécie Movimento:", 121.2, 41.3),
                     ("Almoxarifado", 24.3, 47.4), ("Dias Estoque", 24.4, 51.4)]
    values = [("( 01) - FRIGORIFICO DEMONSTRACAO LTDA", 25.4, 21.4), ("0 - <Todas>", 25.4, 25.1),
              ("0 - <Todas>", 25.4, 28.8), ("0 - <Todos>", 25.4, 32.5), ("0 - <Todos>", 25.4, 36.2),
              ("<Todos>", 122.0, 36.2), ("0 - <Todos>", 25.4, 40.0), ("<Todos>", 122.0, 41.3),
              ("Listar Somente Caixas em Câmaras Disponíveis para Venda", 118.3, 45.8),
              ("1 - ALMOXARIFADO CENTRAL", 25.4, 47.4), ("Listar Caixas com produção \"Bloqueada\"", 118.3, 49.7),
              ("0 à 9999", 25.4, 51.4)]
    pages = [0]

    def y(top, size):
        return A4[1] - (M + top) * mm - size * 0.905

    def page(canvas, doc):
        pages[0] = doc.page
        canvas.setFont("LiberationSans-Bold", 14)
        canvas.drawRightString((M + 195.8) * mm, y(13.0, 14), "Estoque Físico Valorizado Sintético")
        canvas.setLineWidth(0.75)
        for top in (19.6, 56.6):
            canvas.line(M * mm, A4[1] - (M + top) * mm, A4[0] - M * mm, A4[1] - (M + top) * mm)
        canvas.setFont("LiberationSans-Oblique", 8)
        for text, right, top in italic_labels:
            canvas.drawRightString((M + right) * mm, y(top, 8), text)
        canvas.drawString((M + 170.4) * mm, y(21.4, 8), "07/03/2024 14:05:09")
        canvas.setFont("LiberationSans", 8)
        for text, left, top in values:
            canvas.drawString((M + left) * mm, y(top, 8), text)
        for top in (45.2, 49.2):
            canvas.rect((M + 114.4) * mm, A4[1] - (M + top + 4.3) * mm, 2.8 * mm, 2.8 * mm)
        canvas.setFillColor(colors.HexColor("#D7D7D7"))
        canvas.rect((M + 182.8) * mm, A4[1] - (M + 56.7) * mm, 14.6 * mm, 5 * mm, stroke=0, fill=1)
        canvas.setFillColor(colors.black)
        canvas.setFont("LiberationSans-Bold", 10)
        canvas.drawString((M + 184.5) * mm, y(52.5, 10), "EST026")
        canvas.setFont("LiberationSans-Bold", 8)
        for text, left, right in (("Produto", 1.6, None), ("Descrição", 13.5, None), ("Caixas", None, 137.4),
                                  ("Peso", 148.4, None), ("Valor Unit.", None, 173.5), ("Valor Total", None, 196.4)):
            if right is None:
                canvas.drawString((M + left) * mm, y(57.5, 8), text)
            else:
                canvas.drawRightString((M + right) * mm, y(57.5, 8), text)
        bottom = A4[1] - (297 - M - 4.8) * mm
        canvas.line(M * mm, A4[1] - (297 - M - 4.8) * mm, A4[0] - M * mm, A4[1] - (297 - M - 4.8) * mm)
        canvas.setFont("LiberationSans", 8)
        base = bottom - 1.0 * mm - 8 * 0.905
        canvas.drawString((M + 2.4) * mm, base, "QUILTERA Software")
        canvas.drawString((M + 59.8) * mm, base, "Usuário:")
        canvas.drawString((M + 71.2) * mm, base, "NORVA")
        canvas.drawString((M + 133.6) * mm, base, "Emissão")
        canvas.drawString((M + 145.5) * mm, base, "07/03/2024 14:05")
        canvas.drawRightString((M + 196.6) * mm, base, "Página %d" % doc.page)

    doc = SimpleDocTemplate(out, pagesize=A4, leftMargin=M * mm, rightMargin=M * mm,
                            topMargin=(M + 62.2) * mm, bottomMargin=(M + 4.8) * mm)
    doc.build(story, onFirstPage=page, onLaterPages=page)
    seconds = time.perf_counter() - t0
    cpu = time.process_time() - c0
    peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    print("mode=reportlab rows=%d pages=%d seconds=%.4f cpu_seconds=%.4f peak_kb=%d" % (n, pages[0], seconds, cpu, peak))


if __name__ == "__main__":
    main()
