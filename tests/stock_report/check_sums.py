#!/usr/bin/python3
"""Line sums and grand totals of a printed stock report against plain SQL.

Reads the PDF's text with poppler's pdftotext (-layout), takes each product
line's group header ("Linha <code> <description>") and the sums line that
closes it, and the grand totals after the last line, and compares them with
sums computed here by a plain SQLite statement over the flattened ERP tables
of the same database file: boxes in stock of the company (not shipped, not
cancelled, not blocked, every class, 0 to 9999 days), their weight, and
weight times the value per kilogram of the cost table.

usage: check_sums.py --db FILE --pdf FILE --company N
Exit 0 when everything agrees; otherwise the differences on stdout, exit 1.
"""

import argparse
import datetime
import os
import sqlite3
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "est026_report"))
from report_sheet import number, printed_sums  # noqa: E402

EPOCH = datetime.date(1899, 12, 30)
VALUE_PER_KG = ("COALESCE((SELECT C.VALOR_KG FROM NORVA_CST__CUSTO_PRODUTO_ACABADO C"
                " WHERE C.SEQUENCIAL_PRODUTO = L.SEQUENCIAL_PRODUTO"
                " AND C.MES_REFERENCIA <= L.DATA_PRODUCAO"
                " ORDER BY C.MES_REFERENCIA DESC LIMIT 1), 0)")


def plain_sums(path, company):
    today = (datetime.date.today() - EPOCH).days
    con = sqlite3.connect(path)
    sql = """
        SELECT LI.CODIGO_LINHA, COUNT(*), SUM(IFNULL(L.PESO, 0)), SUM(IFNULL(L.PESO, 0) * {value})
          FROM NORVA_PCP__LOTE_ENTRADA L
          JOIN NORVA_VEN__PRODUTO P ON P.SEQUENCIAL_PRODUTO = L.SEQUENCIAL_PRODUTO
          JOIN NORVA_MAT__ALMOXARIFADO A ON A.CODIGO_ALMOXARIFADO = L.CODIGO_ALMOXARIFADO
          JOIN NORVA_VEN__LINHA LI ON LI.SEQUENCIAL_LINHA = P.SEQUENCIAL_LINHA
         WHERE L.TIPO = 'E' AND L.CANCELADO = 0 AND L.EXPEDIDO = 0 AND L.BLOQUEADO = 0
           AND P.TIPO_CLASSIFICACAO IN ('CCO', 'CSO', 'MIU', 'SUB')
           AND (? - CAST(L.DATA_PRODUCAO AS INTEGER)) BETWEEN 0 AND 9999
           AND A.CODIGO_EMPRESA = ?
         GROUP BY LI.CODIGO_LINHA
         ORDER BY LI.CODIGO_LINHA
    """.format(value=VALUE_PER_KG)
    rows = [(str(r[0]), r[1], r[2], r[3]) for r in con.execute(sql, (today, company))]
    con.close()
    return rows


def close(printed, wanted, decimals):
    return abs(number(printed) - round(wanted, decimals)) <= 0.5 * 10 ** -decimals + 1e-9


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--db", required=True)
    ap.add_argument("--pdf", required=True)
    ap.add_argument("--company", type=int, required=True)
    a = ap.parse_args()

    plain = plain_sums(a.db, a.company)
    groups, total, _ = printed_sums(a.pdf, one_total=True)
    errors = []
    if not plain:
        errors.append("the plain statement found no stock: the fixture gives nothing to compare")
    if [g[0] for g in groups] != [p[0] for p in plain]:
        errors.append("lines printed %r, lines in stock %r" % ([g[0] for g in groups], [p[0] for p in plain]))
    for (code, tokens), (_, boxes, weight, value) in zip(groups, plain):
        if len(tokens) != 3:
            errors.append("line %s: sums %r, expected boxes, weight and value" % (code, tokens))
            continue
        for printed, wanted, decimals, what in zip(tokens, (boxes, weight, value), (0, 3, 3),
                                                   ("boxes", "weight", "value")):
            if not close(printed, wanted, decimals):
                errors.append("line %s: %s printed %s, plain SQL %.3f" % (code, what, printed, wanted))
    if total is None:
        errors.append("no grand totals")
    elif plain:
        sums = (sum(p[1] for p in plain), sum(p[2] for p in plain), sum(p[3] for p in plain))
        for printed, wanted, decimals, what in zip(total, sums, (0, 3, 3), ("boxes", "weight", "value")):
            if not close(printed, wanted, decimals):
                errors.append("total %s printed %s, plain SQL %.3f" % (what, printed, wanted))
    for e in errors:
        print(e)
    if not errors:
        print("%d lines and the grand totals agree" % len(groups))
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
