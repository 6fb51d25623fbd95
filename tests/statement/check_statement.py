#!/usr/bin/python3
"""End-to-end checks of the report statement Q_Linha.

For each filter combination of a table, the statement is switched as a run's
before-open step would switch it (est026-qlinha-text, which uses the module's
own section switch), sent with its parameters through the database layer by
est026-sql (one process, one connection: keyed-list rows and the base-date
generation go in the same invocation, before the statement), and its rows are
compared with a plain SQLite statement written here directly against the
flattened ERP tables of the same file: rows, their order, boxes, weights,
quantities and value per row, per product line and in total.

The plain statement computes the ERP's value per kilogram from the cost table
(the cost of the box's product for the latest reference month at or before
its production date, 0 without one) and the base-date position from the label
table (boxes produced up to the base date that had not gone out by then), as
erp/README.md documents them.

usage: check_statement.py --erp-tool P --sql-tool P --text-tool P --workdir D
"""

import argparse
import datetime
import math
import os
import shutil
import sqlite3
import subprocess
import sys

EPOCH = datetime.date(1899, 12, 30)


def day_number(d):
    return (d - EPOCH).days


def iso(day):
    return (EPOCH + datetime.timedelta(days=int(day))).isoformat()


# ---------------------------------------------------------------------------
# Running things

def run(cmd, env, what):
    p = subprocess.run(cmd, env=env, capture_output=True, text=True)
    if p.returncode != 0:
        raise AssertionError("%s failed (exit %d): %s" % (what, p.returncode, p.stderr.strip()))
    return p.stdout


def parse_query_output(out, first_column):
    """Rows of the last query in est026-sql's output, as dicts."""
    lines = out.split("\n")
    start = None
    for i, line in enumerate(lines):
        if line.split("\t")[0] == first_column:
            start = i
    if start is None:
        raise AssertionError("no result header in est026-sql output:\n" + out[:2000])
    header = lines[start].split("\t")
    rows = []
    for line in lines[start + 1:]:
        if line == "":
            continue
        cells = line.split("\t")
        if len(cells) != len(header):
            break
        rows.append({h: unescape(c) for h, c in zip(header, cells)})
    return header, rows


def unescape(cell):
    if cell == "\\N":
        return None
    out, i = [], 0
    while i < len(cell):
        c = cell[i]
        if c == "\\" and i + 1 < len(cell):
            out.append({"\\": "\\", "t": "\t", "n": "\n", "r": "\r"}.get(cell[i + 1], cell[i + 1]))
            i += 2
        else:
            out.append(c)
            i += 1
    return "".join(out)


def num(v):
    return 0.0 if v is None or v == "" else float(v)


# ---------------------------------------------------------------------------
# The run's side: sections, parameters, keyed lists

def sections_on(f):
    """Sections the before-open step switches on, in its order."""
    on = []
    if f["empresa"] > 0:
        on.append("P_CODIGO_EMPRESA")
    if f["linha_codigo"] > 0:
        on.append("P_LINHA")
    if f["contrato"] > 0:
        on.append("P_CONTRATO")
    elif f["contrato"] == -1:
        on.append("SEM_CONTRATO")
    if f["camara"] > 0:
        on.append("P_CAMARA")
    elif f["camara"] == -1:
        on.append("P_SEM_CAMARA")
    if f["periodo"]:
        on.append("P_DATA")
    if f["especies"]:
        on.append("P_ESPECIE_MOVIMENTO")
    if f["mix"] is not None:
        on.append("P_MIX_PRODUTO")
    if f["data_base"] is not None:
        on.append("P_DATA_BASE")
    else:
        on += ["P_CANCELADO", "P_EXPEDIDO"]
    if f["almox"] > 0:
        on.append("P_ALMOXARIFADO")
    if f["conservacao"] > 0:
        on.append("P_ID_TIPO_CONSERVACAO")
    if f["disponivel"]:
        on.append("P_DISPONIVEL_VENDA")
    if not f["lista_bloqueadas"]:
        on.append("P_BLOQUEADO")
    return on


def statement_params(f, today):
    p = {
        "P_CODIGO_PRODUTO": "number:%d" % f["produto"],
        "P_CODIGO_EMPRESA": "number:%d" % f["empresa"],
        "P_LINHA": "number:%d" % f["linha_seq"],
        "P_CAMARA": "number:%d" % f["camara"],
        "P_CONTRATO": "number:%d" % f["contrato"],
        "P_DATA_INICIAL": "date:" + iso(f["periodo"][0] if f["periodo"] else today - 30),
        "P_DATA_FINAL": "date:" + iso(f["periodo"][1] if f["periodo"] else today),
        "P_DIA_ESTOQUE_INI": "number:%d" % f["dias"][0],
        "P_DIA_ESTOQUE_FIM": "number:%d" % f["dias"][1],
        "P_TENDAL": "number:%d" % ("CCO" in f["classes"]),
        "P_DESOSSA": "number:%d" % ("CSO" in f["classes"]),
        "P_MIUDO": "number:%d" % ("MIU" in f["classes"]),
        "P_SUBPRODUTO": "number:%d" % ("SUB" in f["classes"]),
        "FILTRA_SIF": "number:%d" % (1 if f["sif"] is not None else 0),
        "DATA_BASE": "datetime:" + iso(f["data_base"] if f["data_base"] is not None else today) + "T00:00:00",
        "P_ID_TIPO_CONSERVACAO": "number:%d" % f["conservacao"],
        "litar_fornecedor": "integer:%d" % (1 if f["analitico"] else 0),
        "P_ALMOXARIFADO": "number:%d" % f["almox"],
        "p_codigo_almoxaifado": "integer:%d" % f["almox"],
        "p_data_base": "datetime:" + iso(f["data_base"] if f["data_base"] is not None else today) + "T00:00:00",
    }
    args = []
    for k, v in p.items():
        args += ["-p", "%s=%s" % (k, v)]
    return args


BASE_BLOCK = ("begin\n"
              "norva_pcp.pkg_lote_entrada_dtbase.gerar_estoque_data_base(:p_codigo_almoxaifado,\n"
              ":p_data_base);\n"
              "end;")


def keyed_list_statements(f, mix_items):
    """The keyed-list rows as the run writes them: the value sent as text."""
    sql = ["DELETE NORVA.CLAUSULA_IN WHERE CHAVE = %d" % k for k in (1, 2, 3, 4)]
    for s in f["sif"] or []:
        sql.append("INSERT INTO NORVA.CLAUSULA_IN ( CHAVE , NUMERO ) VALUES ( 2 , '%s' )" % s)
    for e in f["especies"]:
        sql.append("INSERT INTO NORVA.CLAUSULA_IN ( CHAVE , CARACTER ) VALUES ( 3 , '%s' )" % e)
    if f["mix"] is not None:
        for item in mix_items:
            sql.append("INSERT INTO NORVA.CLAUSULA_IN ( CHAVE , NUMERO ) VALUES ( 4 , '%d' )" % item)
    return sql


# ---------------------------------------------------------------------------
# The plain side: one SQLite statement on the flattened tables

VALUE_PER_KG = ("COALESCE((SELECT C.VALOR_KG FROM NORVA_CST__CUSTO_PRODUTO_ACABADO C"
                "           WHERE C.SEQUENCIAL_PRODUTO = L.SEQUENCIAL_PRODUTO"
                "             AND C.MES_REFERENCIA <= L.DATA_PRODUCAO"
                "           ORDER BY C.MES_REFERENCIA DESC LIMIT 1), 0)")


def plain_rows(con, f, today):
    where = ["L.TIPO = 'E'"]
    args = []
    if f["data_base"] is not None:
        base = float(f["data_base"])         # whole day: up to the end of that day
        where.append("L.DATA_PRODUCAO < ? + 1")
        args.append(base)
        if f["almox"] > 0:
            pass                             # generation and section both limit it below
        where.append("((L.EXPEDIDO = 0 AND L.CANCELADO = 0) OR L.DATA_MOVIMENTACAO_SAIDA >= ? + 1)")
        args.append(base)
    else:
        where.append("L.CANCELADO = 0 AND L.EXPEDIDO = 0")
    classes = sorted(f["classes"])
    if classes:
        where.append("P.TIPO_CLASSIFICACAO IN (%s)" % ",".join("?" * len(classes)))
        args += classes
    else:
        where.append("0")
    where.append("(? - CAST(L.DATA_PRODUCAO AS INTEGER)) BETWEEN ? AND ?")
    args += [today, f["dias"][0], f["dias"][1]]
    if f["produto"]:
        where.append("CAST(P.CODIGO_PRODUTO AS INTEGER) = ?")
        args.append(f["produto"])
    if f["sif"] is not None:
        nums = [float(s) for s in f["sif"]]
        where.append("L.CODIGO_SIF IN (%s)" % ",".join("?" * len(nums)) if nums else "0")
        args += nums
    if f["empresa"] > 0:
        where.append("A.CODIGO_EMPRESA = ?")
        args.append(f["empresa"])
    if f["linha_codigo"] > 0:
        where.append("P.SEQUENCIAL_LINHA = ?")
        args.append(f["linha_seq"])
    if f["contrato"] > 0:
        where.append("L.ID_ORDEM_VENDA = ?")
        args.append(f["contrato"])
    elif f["contrato"] == -1:
        where.append("L.ID_ORDEM_VENDA IS NULL")
    if f["camara"] > 0:
        where.append("CA.CODIGO_CAMARA = ?")
        args.append(f["camara"])
    elif f["camara"] == -1:
        where.append("L.ID_CAMARA IS NULL")
    if f["periodo"]:
        where.append("L.DATA_PRODUCAO BETWEEN ? AND ?")
        args += [float(f["periodo"][0]), float(f["periodo"][1])]
    if f["almox"] > 0:
        where.append("L.CODIGO_ALMOXARIFADO = ?")
        args.append(f["almox"])
    if f["especies"]:
        where.append("L.ESPECIE_MOVIMENTO IN (%s)" % ",".join("?" * len(f["especies"])))
        args += f["especies"]
    if f["mix"] is not None:
        where.append("L.SEQUENCIAL_PRODUTO IN (SELECT SEQUENCIAL_PRODUTO FROM NORVA_VEN__PRODUTO_MIX_ITEM"
                     " WHERE ID_PRODUTO_MIX = ?)")
        args.append(f["mix"])
    if f["conservacao"] > 0:
        where.append("P.ID_TIPO_CONSERVACAO = ?")
        args.append(f["conservacao"])
    if f["disponivel"]:
        where.append("IFNULL(CA.NAO_DISPONIVEL_VENDA, 0) = 0")
    if not f["lista_bloqueadas"]:
        where.append("L.BLOQUEADO = 0")

    sup_code = "E.CODIGO_ENTIDADE" if f["analitico"] else "NULL"
    sup_name = "E.NOME" if f["analitico"] else "NULL"
    sql = """
        SELECT P.SEQUENCIAL_LINHA, LI.CODIGO_LINHA, P.SEQUENCIAL_PRODUTO,
               CAST(P.CODIGO_PRODUTO AS INTEGER) AS CODIGO_PRODUTO, P.DESCRICAO,
               {sup_code} AS COD_FORN, {sup_name} AS NOME_FORN,
               COUNT(*) AS CAIXAS,
               SUM(IFNULL(L.PESO, 0)) AS PESO,
               SUM(CASE WHEN L.ID_CAMARA IS NULL THEN 1 ELSE 0 END) AS CAIXAS_NAO_END,
               SUM(CASE WHEN L.ID_CAMARA IS NULL THEN IFNULL(L.PESO, 0) END) AS PESO_NAO_END,
               SUM(CASE WHEN L.ID_CAMARA IS NOT NULL THEN 1 ELSE 0 END) AS CAIXAS_END,
               SUM(CASE WHEN L.ID_CAMARA IS NOT NULL THEN IFNULL(L.PESO, 0) END) AS PESO_END,
               SUM(L.QUANTIDADE) AS QUANTIDADE_TOTAL,
               SUM(IFNULL(L.PESO, 0) * {value}) AS VALOR_TOTAL
          FROM NORVA_PCP__LOTE_ENTRADA L
          JOIN NORVA_VEN__PRODUTO P ON P.SEQUENCIAL_PRODUTO = L.SEQUENCIAL_PRODUTO
          JOIN NORVA_MAT__ALMOXARIFADO A ON A.CODIGO_ALMOXARIFADO = L.CODIGO_ALMOXARIFADO
          JOIN NORVA_VEN__LINHA LI ON LI.SEQUENCIAL_LINHA = P.SEQUENCIAL_LINHA
          LEFT JOIN NORVA_MAT__CAMARA CA ON CA.ID_CAMARA = L.ID_CAMARA
          LEFT JOIN NORVA_VEN__ITEM_RECEPCAO_PRODUTO IRP ON IRP.ID_ITEM_RECEPCAO_PRODUTO = L.ID_ITEM_RECEPCAO_PRODUTO
          LEFT JOIN NORVA_VEN__RECEPCAO_PRODUTO RP ON RP.ID_RECEPCAO_PRODUTO = IRP.ID_RECEPCAO_PRODUTO
          LEFT JOIN NORVA_VEN__ENTIDADE E ON E.ID_ENTIDADE = RP.ID_ENTIDADE
         WHERE {where}
         GROUP BY P.SEQUENCIAL_LINHA, LI.CODIGO_LINHA, P.SEQUENCIAL_PRODUTO, P.CODIGO_PRODUTO, P.DESCRICAO,
                  COD_FORN, NOME_FORN
         ORDER BY LI.CODIGO_LINHA, CAST(P.CODIGO_PRODUTO AS INTEGER), P.DESCRICAO,
                  NOME_FORN IS NULL, NOME_FORN
    """.format(sup_code=sup_code, sup_name=sup_name, value=VALUE_PER_KG, where="\n AND ".join(where))
    cur = con.execute(sql, args)
    names = [d[0] for d in cur.description]
    return [dict(zip(names, r)) for r in cur.fetchall()]


# ---------------------------------------------------------------------------
# Comparison

class Mismatch(Exception):
    pass


WEIGHTLESS_GROUPS = [0]


def close(a, b, what, rel=1e-9, abs_=1e-6):
    if a is None and b is None:
        return
    a, b = num(a), num(b)
    if not math.isclose(a, b, rel_tol=rel, abs_tol=abs_):
        raise Mismatch("%s: statement %r, plain %r" % (what, a, b))


def compare(name, layer, plain, f):
    if len(layer) != len(plain):
        raise Mismatch("%s: %d rows through the layer, %d plain" % (name, len(layer), len(plain)))
    per_line_layer, per_line_plain = {}, {}
    for i, (l, p) in enumerate(zip(layer, plain)):
        where = "%s row %d" % (name, i)
        key_l = (int(num(l["SEQUENCIAL_LINHA"])), int(num(l["SEQUENCIAL_PRODUTO"])),
                 None if l["CODIGO_FORNECEDOR"] is None else int(num(l["CODIGO_FORNECEDOR"])),
                 l["RAZAO_SOCIAL"])
        key_p = (p["SEQUENCIAL_LINHA"], p["SEQUENCIAL_PRODUTO"], p["COD_FORN"], p["NOME_FORN"])
        if key_l != key_p:
            raise Mismatch("%s: statement row %r, plain row %r (order or grouping)" % (where, key_l, key_p))
        if l["CODIGO_LINHA"] != p["CODIGO_LINHA"]:
            raise Mismatch("%s: line code %r vs %r" % (where, l["CODIGO_LINHA"], p["CODIGO_LINHA"]))
        if l["DESCRICAO_PRODUTO"] != p["DESCRICAO"]:
            raise Mismatch("%s: product %r vs %r" % (where, l["DESCRICAO_PRODUTO"], p["DESCRICAO"]))
        close(l["CODIGO_PRODUTO"], p["CODIGO_PRODUTO"], where + " CODIGO_PRODUTO")
        for col in ("CAIXAS", "PESO", "CAIXAS_NAO_END", "CAIXAS_END", "QUANTIDADE_TOTAL", "VALOR_TOTAL"):
            close(l[col], p[col], "%s %s" % (where, col))
        for col in ("PESO_NAO_END", "PESO_END"):
            close(l[col], p[col], "%s %s" % (where, col))
        close(l["MEDIA"], p["PESO"] / p["CAIXAS"], where + " MEDIA")
        if num(p["PESO"]) != 0:
            close(l["VALOR_UNITARIO"], round(p["VALOR_TOTAL"] / p["PESO"], 3), where + " VALOR_UNITARIO",
                  abs_=1.5e-3)
        else:
            # A group whose boxes weigh nothing has no value per kilogram;
            # the statement gives null there instead of failing whole.
            if l["VALOR_UNITARIO"] is not None:
                raise Mismatch("%s: VALOR_UNITARIO %r for a weightless group" % (where, l["VALOR_UNITARIO"]))
            WEIGHTLESS_GROUPS[0] += 1
        if not f["analitico"] and (l["CODIGO_FORNECEDOR"] is not None or l["RAZAO_SOCIAL"] is not None):
            raise Mismatch(where + ": synthetic row with a supplier")
        for totals, line, row in ((per_line_layer, key_l[0], l), (per_line_plain, key_p[0], p)):
            t = totals.setdefault(line, [0, 0.0, 0.0, 0])
            t[0] += int(num(row["CAIXAS"]))
            t[1] += num(row["PESO"])
            t[2] += num(row["VALOR_TOTAL"])
            t[3] += 1
    if sorted(per_line_layer) != sorted(per_line_plain):
        raise Mismatch("%s: product lines differ" % name)
    for k in per_line_layer:
        a, b = per_line_layer[k], per_line_plain[k]
        if a[0] != b[0] or a[3] != b[3]:
            raise Mismatch("%s: line %s boxes/rows %r vs %r" % (name, k, a, b))
        close(a[1], b[1], "%s line %s weight" % (name, k))
        close(a[2], b[2], "%s line %s value" % (name, k))
    grand_l = [sum(v[i] for v in per_line_layer.values()) for i in range(3)]
    grand_p = [sum(v[i] for v in per_line_plain.values()) for i in range(3)]
    if grand_l[0] != grand_p[0]:
        raise Mismatch("%s: grand total boxes %d vs %d" % (name, grand_l[0], grand_p[0]))
    close(grand_l[1], grand_p[1], name + " grand weight")
    close(grand_l[2], grand_p[2], name + " grand value")
    return grand_p[0]


# ---------------------------------------------------------------------------

def default_filters():
    return {
        "empresa": 0, "almox": 0, "linha_codigo": 0, "linha_seq": 0, "camara": 0, "contrato": 0,
        "conservacao": 0, "produto": 0, "periodo": None, "dias": (0, 9999),
        "classes": {"CCO", "CSO", "MIU", "SUB"}, "sif": None, "especies": [], "mix": None,
        "data_base": None, "disponivel": False, "lista_bloqueadas": False, "analitico": False,
    }


def build_cases(con, today):
    one = lambda sql, *a: con.execute(sql, a).fetchone()
    cases = []

    def case(name, expect_rows=None, **kw):
        f = default_filters()
        f.update(kw)
        cases.append((name, f, expect_rows))

    empresa = one("SELECT A.CODIGO_EMPRESA FROM NORVA_PCP__LOTE_ENTRADA L JOIN NORVA_MAT__ALMOXARIFADO A"
                  " ON A.CODIGO_ALMOXARIFADO = L.CODIGO_ALMOXARIFADO GROUP BY 1 ORDER BY COUNT(*) DESC LIMIT 1")[0]
    linha_seq, linha_cod = one("SELECT P.SEQUENCIAL_LINHA, LI.CODIGO_LINHA FROM NORVA_PCP__LOTE_ENTRADA L"
                               " JOIN NORVA_VEN__PRODUTO P ON P.SEQUENCIAL_PRODUTO = L.SEQUENCIAL_PRODUTO"
                               " JOIN NORVA_VEN__LINHA LI ON LI.SEQUENCIAL_LINHA = P.SEQUENCIAL_LINHA"
                               " GROUP BY 1, 2 ORDER BY COUNT(*) DESC LIMIT 1")
    camara = one("SELECT CA.CODIGO_CAMARA FROM NORVA_PCP__LOTE_ENTRADA L JOIN NORVA_MAT__CAMARA CA"
                 " ON CA.ID_CAMARA = L.ID_CAMARA WHERE L.EXPEDIDO = 0 AND L.CANCELADO = 0"
                 " GROUP BY 1 ORDER BY COUNT(*) DESC LIMIT 1")[0]
    contrato = one("SELECT ID_ORDEM_VENDA FROM NORVA_PCP__LOTE_ENTRADA WHERE ID_ORDEM_VENDA IS NOT NULL"
                   " AND EXPEDIDO = 0 AND CANCELADO = 0 GROUP BY 1 ORDER BY COUNT(*) DESC LIMIT 1")[0]
    almox = one("SELECT CODIGO_ALMOXARIFADO FROM NORVA_PCP__LOTE_ENTRADA GROUP BY 1 ORDER BY COUNT(*) DESC LIMIT 1")[0]
    conservacao = one("SELECT P.ID_TIPO_CONSERVACAO FROM NORVA_PCP__LOTE_ENTRADA L JOIN NORVA_VEN__PRODUTO P"
                      " ON P.SEQUENCIAL_PRODUTO = L.SEQUENCIAL_PRODUTO WHERE P.ID_TIPO_CONSERVACAO IS NOT NULL"
                      " GROUP BY 1 ORDER BY COUNT(*) DESC LIMIT 1")[0]
    produto = one("SELECT CAST(P.CODIGO_PRODUTO AS INTEGER) FROM NORVA_PCP__LOTE_ENTRADA L JOIN NORVA_VEN__PRODUTO P"
                  " ON P.SEQUENCIAL_PRODUTO = L.SEQUENCIAL_PRODUTO WHERE L.EXPEDIDO = 0 AND L.CANCELADO = 0"
                  " GROUP BY 1 ORDER BY COUNT(*) DESC LIMIT 1")[0]
    sifs = [r[0] for r in con.execute("SELECT CODIGO_SIF FROM NORVA_PCP__LOTE_ENTRADA WHERE CODIGO_SIF IS NOT NULL"
                                      " GROUP BY 1 ORDER BY COUNT(*) DESC LIMIT 2")]
    especies = [r[0] for r in con.execute("SELECT ESPECIE_MOVIMENTO FROM NORVA_PCP__LOTE_ENTRADA"
                                          " WHERE ESPECIE_MOVIMENTO IS NOT NULL GROUP BY 1 ORDER BY COUNT(*) DESC LIMIT 2")]
    mix = one("SELECT ID_PRODUTO_MIX FROM NORVA_VEN__PRODUTO_MIX_ITEM GROUP BY 1 ORDER BY COUNT(*) DESC LIMIT 1")[0]
    mix_vazio = one("SELECT COALESCE(MAX(ID_PRODUTO_MIX), 0) + 1000 FROM NORVA_VEN__PRODUTO_MIX")[0]

    case("all stock, synthetic", expect_rows=True)
    case("all stock, analytic", expect_rows=True, analitico=True)
    case("company", expect_rows=True, empresa=empresa)
    case("company and line, analytic", expect_rows=True, empresa=empresa, linha_codigo=int(linha_cod),
         linha_seq=linha_seq, analitico=True)
    case("chamber -1", expect_rows=True, camara=-1)
    case("chamber > 0", expect_rows=True, camara=camara)
    case("contract -1", expect_rows=True, contrato=-1)
    case("contract > 0", expect_rows=True, contrato=contrato)
    case("warehouse and conservation", almox=almox, conservacao=conservacao)
    case("production period", periodo=(today - 40, today - 10))
    case("days in stock 10 to 60", dias=(10, 60))
    case("days in stock 0 to 0", dias=(0, 0))
    case("product", expect_rows=True, produto=produto)
    case("SIF list", expect_rows=True, sif=[str(s) for s in sifs] + ["999999"])
    case("SIF list with no valid line", expect_rows=False, sif=[])
    case("movement kinds", expect_rows=True, especies=especies)
    case("product mix", mix=mix)
    case("product mix without items", expect_rows=False, mix=mix_vazio)
    case("carcass and offal only", classes={"CCO", "MIU"})
    case("no product class", expect_rows=False, classes=set())
    case("available for sale, blocked listed", disponivel=True, lista_bloqueadas=True)
    case("base date, all warehouses", expect_rows=True, data_base=today - 20)
    case("base date, one warehouse, analytic", data_base=today - 5, almox=almox, analitico=True)
    case("base date today with company and chamber -1", data_base=today, empresa=empresa, camara=-1)
    return cases


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--erp-tool", required=True)
    ap.add_argument("--sql-tool", required=True)
    ap.add_argument("--text-tool", required=True)
    ap.add_argument("--workdir", required=True)
    ap.add_argument("--boxes", type=int, default=6000)
    a = ap.parse_args()

    shutil.rmtree(a.workdir, ignore_errors=True)
    os.makedirs(a.workdir)
    settings = os.path.join(a.workdir, "est026.ini")
    path = os.path.join(a.workdir, "erp.db")
    env = dict(os.environ)
    env["EST026_SETTINGS"] = settings
    for k in ("EST026_USER_NAME", "EST026_PASSWORD", "EST026_ROLE_PASSWORD", "EST026_SERVER_NAME"):
        env.pop(k, None)
    run([a.erp_tool, "settings", settings], env, "est026-erp settings")
    run([a.erp_tool, "create", "--boxes", str(a.boxes), "--seed", "31", path], env, "est026-erp create")

    today = day_number(datetime.date.today())
    con = sqlite3.connect(path)
    # Fixture: every box of one product in stock weighs nothing (some unweighed,
    # some weighed 0), so that its group has no weight at all.
    weightless = con.execute("SELECT L.SEQUENCIAL_PRODUTO FROM NORVA_PCP__LOTE_ENTRADA L"
                             " WHERE L.EXPEDIDO = 0 AND L.CANCELADO = 0 AND L.BLOQUEADO = 0"
                             " GROUP BY 1 ORDER BY COUNT(*) LIMIT 1").fetchone()[0]
    con.execute("UPDATE NORVA_PCP__LOTE_ENTRADA SET PESO = CASE WHEN NUMERO_CAIXA % 2 = 0 THEN NULL ELSE 0 END"
                " WHERE SEQUENCIAL_PRODUTO = ?", (weightless,))
    con.commit()
    failures = []
    checked = 0
    for name, f, expect_rows in build_cases(con, today):
        try:
            mix_items = [r[0] for r in con.execute(
                "SELECT SEQUENCIAL_PRODUTO FROM NORVA_VEN__PRODUTO_MIX_ITEM WHERE ID_PRODUTO_MIX = ?", (f["mix"],))]
            text = run([a.text_tool] + sections_on(f), env, "est026-qlinha-text")
            statements = keyed_list_statements(f, mix_items)
            if f["data_base"] is not None:
                statements.append(BASE_BLOCK)
            statements.append(text)
            out = run([a.sql_tool, path] + statement_params(f, today) + statements, env, "est026-sql")
            header, layer = parse_query_output(out, "SEQUENCIAL_LINHA")
            if len(header) != 30:
                raise Mismatch("%s: %d result columns, expected 30" % (name, len(header)))
            plain = plain_rows(con, f, today)
            boxes = compare(name, layer, plain, f)
            if expect_rows is True and not layer:
                raise Mismatch("%s: no rows, the fixture should give some" % name)
            if expect_rows is False and layer:
                raise Mismatch("%s: rows where none may come" % name)
            for row in layer:
                want = "(0) - Todas " if f["empresa"] == 0 else None
                if want is not None and row["P_EMPRESA"] != want:
                    raise Mismatch("%s: P_EMPRESA %r" % (name, row["P_EMPRESA"]))
                if f["empresa"] > 0:
                    razao = one_value(con, "SELECT RAZAO_SOCIAL FROM NORVA_FIS__EMPRESA WHERE CODIGO_EMPRESA = ?",
                                      f["empresa"])
                    if row["P_EMPRESA"] != "(%3s) - %s" % ("%02d" % f["empresa"], razao):
                        raise Mismatch("%s: P_EMPRESA %r" % (name, row["P_EMPRESA"]))
            print("ok   %-45s %5d rows %8d boxes" % (name, len(layer), boxes))
            checked += 1
        except (AssertionError, Mismatch) as e:
            print("FAIL %-45s %s" % (name, e))
            failures.append(name)
    con.close()
    if WEIGHTLESS_GROUPS[0] == 0:
        print("FAIL no case met a weightless group")
        failures.append("weightless group")
    if failures:
        print("%d of %d cases failed" % (len(failures), len(failures) + checked))
        return 1
    print("all %d cases agree" % checked)
    return 0


def one_value(con, sql, *args):
    r = con.execute(sql, args).fetchone()
    return r[0] if r else None


if __name__ == "__main__":
    sys.exit(main())
