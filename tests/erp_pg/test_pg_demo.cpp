// The same demo plant on both engines: the SQLite file read with sqlite3,
// the server database read with libpq, compared table by table, per
// warehouse and product, and box by box on a sample.
#include "fixture.h"

#include <sqlite3.h>

#include "text/numbers.h"
#include <cmath>
#include <map>

using namespace pgtest;

namespace {

// Rows of a query on the SQLite file, every value as text (nullopt for NULL).
std::vector<std::vector<std::optional<std::string>>> sqliteRows(sqlite3* db, const std::string& sql)
{
    sqlite3_stmt* s = nullptr;
    // When preparing fails, sqlite3 sets the statement to null, so there is nothing to finalize
    // before throwing.
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string(sqlite3_errmsg(db)) + " in: " + sql);
    std::vector<std::vector<std::optional<std::string>>> out;
    while (sqlite3_step(s) == SQLITE_ROW) {
        std::vector<std::optional<std::string>> row;
        for (int c = 0; c < sqlite3_column_count(s); ++c) {
            // The type is asked before the text, because sqlite3_column_text may convert the value
            // and returns a null pointer for NULL, which std::string cannot take. The text is
            // copied, as the pointer is good only until the next step.
            if (sqlite3_column_type(s, c) == SQLITE_NULL)
                row.push_back(std::nullopt);
            else
                row.push_back(std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, c))));
        }
        out.push_back(std::move(row));
    }
    sqlite3_finalize(s);
    return out;
}

// Owns the connection and closes it at the end of the scope. Opening read-only means a missing
// file is an error instead of a new empty database.
class SqliteFile {
public:
    explicit SqliteFile(const std::string& path)
    {
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open " + path);
    }
    ~SqliteFile() { sqlite3_close(db_); }
    sqlite3* get() const { return db_; }

private:
    sqlite3* db_ = nullptr;
};

// NULL matches only NULL. The tolerance is relative to the first value, but absolute below 1: with
// 1e-9, 250000 may differ by 0.00025 and 0.5 by 0.000000001.
bool near(const std::optional<std::string>& a, const std::optional<std::string>& b, double tolerance)
{
    if (!a || !b) return !a && !b;
    return std::fabs(text::readDecimal(*a).value() - text::readDecimal(*b).value()) <=
        tolerance * std::max(1.0, std::fabs(text::readDecimal(*a).value()));
}

} // namespace

TEST(ErpPgDemo, SamePlantOnBothEngines)
{
    PG_REQUIRED();
    Database pg(3000, 7);
    pg.create();
    const fs::path file = tempDir() / (pg.name() + ".db");
    erp::DemoOptions o = pg.options();
    // The same options with another target: a file path makes the SQLite file, a URI the server
    // database. Everything compared below rests on both having been made from equal options.
    erp::createDemoDatabase(file.string(), o);
    SqliteFile lite(file.string());
    auto admin = pg.admin();

    // Rows per table.
    const char* tables[] = {"NORVA__USUARIO",
                            "NORVA__USUARIO_EMPRESA",
                            "NORVA__PAPEL",
                            "NORVA__MENSAGEM_ERRO",
                            "NORVA_FIS__EMPRESA",
                            "NORVA_MAT__ALMOXARIFADO",
                            "NORVA_MAT__CAMARA",
                            "NORVA_MAT__ESPECIE",
                            "NORVA_VEN__LINHA",
                            "NORVA_VEN__TIPO_CONSERVACAO",
                            "NORVA_VEN__PRODUTO",
                            "NORVA_VEN__PRODUTO_MIX",
                            "NORVA_VEN__PRODUTO_MIX_ITEM",
                            "NORVA_VEN__ORDEM_VENDA",
                            "NORVA_VEN__PARAMETROS",
                            "NORVA_VEN__ENTIDADE",
                            "NORVA_VEN__RECEPCAO_PRODUTO",
                            "NORVA_VEN__ITEM_RECEPCAO_PRODUTO",
                            "NORVA_PCP__LOTE_ENTRADA",
                            "NORVA_CST__CUSTO_PRODUTO_ACABADO",
                            "ORA_SCHEMAS",
                            "DUAL"};
    // SQLite has no schemas, so its tables carry the schema as a prefix before the first double
    // underscore. NORVA_VEN__PRODUTO_MIX_ITEM is split at position 9 into
    // "NORVA_VEN"."PRODUTO_MIX_ITEM"; ORA_SCHEMAS has no double underscore and is looked up in
    // public.
    for (const std::string t : tables) {
        const size_t p = t.find("__");
        const std::string pgName =
            p == std::string::npos ? "public.\"" + t + "\"" : "\"" + t.substr(0, p) + "\".\"" + t.substr(p + 2) + "\"";
        EXPECT_EQ(sqliteRows(lite.get(), "SELECT COUNT(*) FROM " + t)[0][0],
                  admin->text("SELECT COUNT(*) FROM " + pgName))
            << t;
    }
    // Equal counts alone would also hold for two empty tables, so one count is checked against the
    // number asked for.
    EXPECT_EQ(admin->count("SELECT COUNT(*) FROM \"NORVA_PCP\".\"LOTE_ENTRADA\""), 3000);

    // Weights, pieces and values per warehouse and per product.  The SQLite
    // side values boxes with the plain SQL of the routine, the server side
    // with the routine itself.
    const std::string liteValue =
        "IFNULL((SELECT C.VALOR_KG FROM NORVA_CST__CUSTO_PRODUTO_ACABADO C WHERE C.SEQUENCIAL_PRODUTO = L.SEQUENCIAL_PRODUTO "
        "AND C.MES_REFERENCIA <= L.DATA_PRODUCAO ORDER BY C.MES_REFERENCIA DESC LIMIT 1), 0)";
    // The value per kilo in liteValue is the latest cost whose month is not after the production
    // date, or 0 if there is none. With costs for March and May, a box produced in April takes the
    // March one.
    for (const std::string key : {"CODIGO_ALMOXARIFADO", "SEQUENCIAL_PRODUTO"}) {
        const auto a = sqliteRows(lite.get(),
                                  "SELECT " + key + ", COUNT(*), SUM(PESO), SUM(QUANTIDADE), SUM(PESO * " + liteValue +
                                      ") FROM NORVA_PCP__LOTE_ENTRADA L GROUP BY 1 ORDER BY 1");
        const auto b = admin->rows(
            "SELECT \"" + key +
            "\", COUNT(*), SUM(\"PESO\"), SUM(\"QUANTIDADE\"), "
            "SUM(\"PESO\" * \"NORVA_CST\".\"PKG_INDUSTRIALIZADO__VALOR_PRODUTO_ACABADO_KG_CX\"(\"NUMERO_CAIXA\")) "
            "FROM \"NORVA_PCP\".\"LOTE_ENTRADA\" GROUP BY 1 ORDER BY 1");
        // An assertion, because the loop indexes both results by the size of the first. Both
        // queries sort by the key, so equal positions should hold the same group.
        ASSERT_EQ(a.size(), b.size()) << key;
        ASSERT_GT(a.size(), 4u) << key;
        for (size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i][0], b[i][0]) << key;
            EXPECT_EQ(a[i][1], b[i][1]) << key << " " << *a[i][0];
            // SQLite adds fractional values in floating point, so the last digits of a sum can
            // depend on the order of the rows; the row count above must match exactly.
            EXPECT_TRUE(near(a[i][2], b[i][2], 1e-9))
                << key << " " << *a[i][0] << ": " << *a[i][2] << " / " << *b[i][2];
            EXPECT_TRUE(near(a[i][3], b[i][3], 1e-9)) << key << " " << *a[i][0];
            EXPECT_TRUE(near(a[i][4], b[i][4], 1e-9))
                << key << " " << *a[i][0] << ": " << *a[i][4] << " / " << *b[i][4];
        }
    }

    // A sample of boxes, every column; dates as seconds since 1899-12-30.
    const auto a =
        sqliteRows(lite.get(),
                   "SELECT NUMERO_CAIXA, SEQUENCIAL_PRODUTO, PESO, QUANTIDADE, CODIGO_ALMOXARIFADO, ID_CAMARA, "
                   "ID_ITEM_RECEPCAO_PRODUTO, ID_ORDEM_VENDA, CODIGO_SIF, ESPECIE_MOVIMENTO, "
                   "ROUND(DATA_PRODUCAO * 86400), ROUND(DATA_MOVIMENTACAO_SAIDA * 86400), EXPEDIDO, CANCELADO, "
                   "BLOQUEADO, TIPO FROM NORVA_PCP__LOTE_ENTRADA WHERE NUMERO_CAIXA % 37 = 1 OR NUMERO_CAIXA < 1000020 "
                   "ORDER BY 1");
    // The file keeps dates as days since 1899-12-30, so times 86400 they are seconds; here the
    // difference of two timestamps gives the same. Day 2.5 is noon on 1900-01-01, or 216000 on
    // both sides. The column order must match the query above.
    const auto b = admin->rows(
        "SELECT \"NUMERO_CAIXA\", \"SEQUENCIAL_PRODUTO\", \"PESO\", \"QUANTIDADE\", \"CODIGO_ALMOXARIFADO\", \"ID_CAMARA\", "
        "\"ID_ITEM_RECEPCAO_PRODUTO\", \"ID_ORDEM_VENDA\", \"CODIGO_SIF\", \"ESPECIE_MOVIMENTO\", "
        "EXTRACT(EPOCH FROM \"DATA_PRODUCAO\" - TIMESTAMP '1899-12-30'), "
        "EXTRACT(EPOCH FROM \"DATA_MOVIMENTACAO_SAIDA\" - TIMESTAMP '1899-12-30'), \"EXPEDIDO\", \"CANCELADO\", "
        "\"BLOQUEADO\", \"TIPO\" FROM \"NORVA_PCP\".\"LOTE_ENTRADA\" WHERE \"NUMERO_CAIXA\" % 37 = 1 OR \"NUMERO_CAIXA\" < 1000020 "
        "ORDER BY 1");
    ASSERT_EQ(a.size(), b.size());
    // Guards against a sample too small to mean much: of 3000 consecutive box numbers, at least 81
    // leave 1 when divided by 37.
    ASSERT_GT(a.size(), 80u);
    for (size_t i = 0; i < a.size(); ++i) {
        for (size_t c = 0; c < a[i].size(); ++c) {
            // Positions in the two SELECT lists: 2 is PESO, 3 QUANTIDADE, 10 DATA_PRODUCAO, 11
            // DATA_MOVIMENTACAO_SAIDA. They are compared as numbers, since one engine may write
            // 216000.0 and the other 216000.000000. A column added before them shifts these
            // numbers.
            if (c == 2 || c == 3 || c == 10)
                EXPECT_TRUE(near(a[i][c], b[i][c], 1e-12)) << "box " << *a[i][0] << " column " << c;
            else if (c == 11) // exit moments carry fractions of a second in the file
                EXPECT_TRUE(near(a[i][c], b[i][c], 1e-9)) << "box " << *a[i][0] << " column " << c;
            else
                EXPECT_EQ(a[i][c], b[i][c]) << "box " << *a[i][0] << " column " << c;
        }
    }

    // Fixed rows: products, companies (with the logo), users and their companies.
    EXPECT_EQ(sqliteRows(lite.get(),
                         "SELECT SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, SEQUENCIAL_LINHA, TIPO_CLASSIFICACAO, "
                         "UNIDADE, ATIVO FROM NORVA_VEN__PRODUTO ORDER BY 1"),
              admin->rows("SELECT \"SEQUENCIAL_PRODUTO\", \"CODIGO_PRODUTO\", \"DESCRICAO\", \"SEQUENCIAL_LINHA\", "
                          "\"TIPO_CLASSIFICACAO\", \"UNIDADE\", \"ATIVO\" FROM \"NORVA_VEN\".\"PRODUTO\" ORDER BY 1"));
    // The length of binary data is counted in bytes on both engines, so this finds a logo that was
    // cut short; the content is compared next.
    EXPECT_EQ(
        sqliteRows(lite.get(),
                   "SELECT CODIGO_EMPRESA, RAZAO_SOCIAL, CIDADE, LENGTH(LOGOTIPO) FROM NORVA_FIS__EMPRESA ORDER BY 1"),
        admin->rows("SELECT \"CODIGO_EMPRESA\", \"RAZAO_SOCIAL\", \"CIDADE\", length(\"LOGOTIPO\") "
                    "FROM \"NORVA_FIS\".\"EMPRESA\" ORDER BY 1"));
    // HEX gives upper case in SQLite and encode gives lower case in PostgreSQL, hence LOWER.
    const auto logoFile =
        sqliteRows(lite.get(), "SELECT LOWER(HEX(LOGOTIPO)) FROM NORVA_FIS__EMPRESA WHERE CODIGO_EMPRESA = 1");
    const auto logoServer =
        admin->text("SELECT encode(\"LOGOTIPO\", 'hex') FROM \"NORVA_FIS\".\"EMPRESA\" WHERE \"CODIGO_EMPRESA\" = 1");
    // A plain truth check keeps a failure from printing the whole logo in hex twice.
    EXPECT_TRUE(logoFile.at(0).at(0) == logoServer) << "the logo differs";
    // Sorted by both columns because a user can have several companies. The names must sort alike
    // under SQLite's byte order and the server's collation, or equal rows would fail.
    EXPECT_EQ(
        sqliteRows(lite.get(), "SELECT NOME_USUARIO, CODIGO_EMPRESA FROM NORVA__USUARIO_EMPRESA ORDER BY 1, 2"),
        admin->rows("SELECT \"NOME_USUARIO\", \"CODIGO_EMPRESA\" FROM \"NORVA\".\"USUARIO_EMPRESA\" ORDER BY 1, 2"));
    EXPECT_EQ(sqliteRows(lite.get(), "SELECT CODIGO_ERRO, MENSAGEM FROM NORVA__MENSAGEM_ERRO ORDER BY 1"),
              admin->rows("SELECT \"CODIGO_ERRO\", \"MENSAGEM\" FROM \"NORVA\".\"MENSAGEM_ERRO\" ORDER BY 1"));
    // The server keeps the login passwords itself; the role's hash is bcrypt.
    EXPECT_EQ(admin->count("SELECT COUNT(*) FROM \"NORVA\".\"USUARIO\" WHERE \"SENHA_HASH\" IS NOT NULL"), 0);
    // The first seven characters of a bcrypt hash give its variant, 2a, and its cost, 12, which
    // stands for 2^12 = 4096 rounds.
    EXPECT_EQ(
        admin->text("SELECT substr(\"SENHA_HASH\", 1, 7) FROM \"NORVA\".\"PAPEL\" WHERE \"NOME_PAPEL\" = 'NORVA_USER'"),
        std::optional<std::string>("$2a$12$"));
    // Reached only when no assertion has stopped the test, so after such a failure the file stays
    // for a look.
    fs::remove(file);
}

TEST(ErpPgDemo, ViewsAndIndexesAreThere)
{
    PG_REQUIRED();
    Database pg(200);
    const erp::DemoSummary sum = pg.create();
    EXPECT_EQ(sum.boxes, 200);
    EXPECT_EQ(sum.anchorDate, anchor());
    auto admin = pg.admin();
    // The view must give one row per box: a join that loses or repeats boxes would change the 200.
    EXPECT_EQ(admin->count("SELECT COUNT(*) FROM \"NORVA\".\"V_POSICAO_ETIQUETA\""), 200);
    // pg_indexes also lists the indexes behind primary keys and unique constraints, so adding
    // either to this table changes the number.
    EXPECT_EQ(
        admin->count("SELECT COUNT(*) FROM pg_indexes WHERE schemaname = 'NORVA_PCP' AND tablename = 'LOTE_ENTRADA'"),
        9);
    // contype 'f' selects foreign keys. The double quotes inside the regclass text are needed, as
    // PostgreSQL would otherwise fold the names to lower case and find no such table.
    EXPECT_EQ(
        admin->count(
            "SELECT COUNT(*) FROM pg_constraint WHERE contype = 'f' AND conrelid = '\"NORVA_PCP\".\"LOTE_ENTRADA\"'::regclass"),
        6);
    // Statistics were gathered after the load.
    EXPECT_GT(
        admin->count("SELECT COUNT(*) FROM pg_stats WHERE schemaname = 'NORVA_PCP' AND tablename = 'LOTE_ENTRADA'"),
        10);
    EXPECT_EQ(
        admin->rows("SELECT \"SCHEMA_NAME\" || '.' || \"OBJECT_NAME\" FROM public.\"ORA_SESSION_OBJECTS\" ORDER BY 1")
            .size(),
        6u);
    EXPECT_EQ(admin->count("SELECT COUNT(*) FROM public.\"ORA_SCHEMAS\""), 6);
    // Dates in the session's format read day first.
    EXPECT_EQ(admin->text("SELECT '10/06/2025'::timestamp(0)"), std::optional<std::string>("2025-06-10 00:00:00"));
}
