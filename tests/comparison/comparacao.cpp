/*
 * Supplies two comparison plants, a SQLite demo file and a PostgreSQL test database, and works out
 * from their base tables what a stock position report should show. Both plants are built on first
 * use, then get one round of matching edits before anything is read. Hand-written SQL computes
 * boxes, weight and value per product or chamber at a base date, apart from the database layer.
 * Those sums are compared in the tests or written as JSON for an external workbook checker, while
 * the report tool itself runs as a separate process fed through environment variables. PostgreSQL
 * calls need a server, so ask available() first.
 */
#include "comparacao.h"

#include "data/QueryRows.h"
#include "demo_database.h"
#include "erp_pg/fixture.h" // the ERP on the test server
#include "out_folder.h"
#include "text/numbers.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <clocale>
#include <cmath>
#include <memory>
#include <sstream>

namespace cmptest {

namespace {

// Shared by both plants, so the demo file and the server database are asked for the same number of
// boxes.
constexpr std::int64_t kCaixas = 1200;

testsupport::SharedDemo& demo()
{
    testsupport::DemoSetup setup;
    setup.folderPrefix = COMPARISON_TMP;
    setup.boxes = kCaixas;
    return testsupport::sharedDemo(setup);
}

// The demo plant of the test server with the layer's database attached to
// it, made once for the program; null without a server.
struct ServerPlant {
    // Declared before the layer on purpose: members are destroyed in reverse order, so the layer
    // goes away while the database object it connects to still exists.
    pgtest::Database database{kCaixas};
    std::unique_ptr<db::Database> layer;
};

// Built once by the static's initialiser. A null result is kept as well, so without a server later
// calls return null at once instead of trying again.
ServerPlant* serverPlant()
{
    static std::unique_ptr<ServerPlant> plant = []() -> std::unique_ptr<ServerPlant> {
        // An unset address and an empty one both mean that there is no server to test on.
        if (!pgtest::adminUri() || !*pgtest::adminUri()) return nullptr;
        auto p = std::make_unique<ServerPlant>();
        // Boxes made up to today, as the demo file's; a role password that
        // a SET ROLE text takes bare, as the ERP's are.
        p->database.options().anchorDate = std::floor(db::localNow());
        // One letter followed by 28 letters or digits, 29 characters in all. The leading letter
        // matters because the SET ROLE text below carries the password without quotes, where a
        // word starting with a digit would not read as a name.
        p->database.options().rolePassword = pgtest::randomText(1, "ABCDEFGHIJKLMNOPQRSTUVWXYZ") +
            pgtest::randomText(28, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
        // Copied into a string because the pointer setlocale returns may be overwritten by the
        // next setlocale call.
        const std::string numeric = std::setlocale(LC_NUMERIC, nullptr);
        // Numbers formatted or read through the C library use a decimal point while the database
        // is being made, whatever locale the program runs in; the previous locale comes back right
        // after.
        std::setlocale(LC_NUMERIC, "C");
        p->database.create();
        std::setlocale(LC_NUMERIC, numeric.c_str());
        const pgtest::Server s = pgtest::server();
        db::ParamList params;
        // The authority part of the address is left empty and host and port travel as query
        // parameters, a form in which libpq also accepts a socket directory as host.
        params.setValue("SERVER NAME", "postgresql:///" + p->database.name() + "?host=" + s.host + "&port=" + s.port);
        params.setValue("USER NAME", p->database.user());
        params.setValue("PASSWORD", p->database.password());
        params.setValue("DEFAULT COMPANY", "1");
        p->layer = std::make_unique<db::Database>("Data_Base_Comparacao_PG");
        p->layer->setParams(params);
        // A copy for the callback to hold by value, so that it does not depend on the plant object
        // when it runs.
        const std::string rolePassword = p->database.options().rolePassword;
        // Must be set before open(), or the first connection would go without it. It takes the
        // role and then selects company 1, the same company given as DEFAULT COMPANY above.
        p->layer->afterConnect = [rolePassword](db::Database& self) {
            db::Query q(self.name());
            q.setSqlText("SET ROLE NORVA_USER IDENTIFIED BY " + rolePassword);
            q.execSql();
            q.setSqlText("BEGIN NORVA.PKG_NORVA.SET_EMPRESA(1); END;");
            q.execSql();
        };
        p->layer->open();
        return p;
    }();
    return plant.get();
}

// The same edits on both plants: every label that went out gets its exit
// date (the base-date check would refuse the plant otherwise); a product's
// boxes all produced 30 days ago (in stock at the second date only); a
// product's boxes all produced 100 days ago and shipped 30 days ago (at the
// first date only); boxes moved to another chamber and out of theirs; boxes
// blocked.  The server's through its administrator (the ERP's users write
// none of the plant's tables), the file's through the layer.
void edita(Engine e)
{
    // One edit written twice, once per engine; the two texts must change together or the plants
    // drift apart.
    struct Edicao {
        const char* oracle; // the file, through the layer
        const char* postgres;
    };
    // Order counts. The first edit fills missing exit dates, the next two overwrite products 102
    // and 103 whole, and the last three choose among boxes still in stock, which leaves out
    // product 103 since it is shipped by then. The day fractions match the intervals: today at
    // midnight minus 29.5 is noon of the day 30 days ago, and minus 99.75 is 06:00 of the day 100
    // days ago.
    const Edicao edicoes[] = {
        {"update norva_pcp.lote_entrada set data_movimentacao_saida = data_producao + 1"
         " where nvl(expedido,0)+nvl(cancelado,0) > 0 and data_movimentacao_saida is null",
         R"(UPDATE "NORVA_PCP"."LOTE_ENTRADA" SET "DATA_MOVIMENTACAO_SAIDA" = "DATA_PRODUCAO" + interval '1 day'
             WHERE COALESCE("EXPEDIDO",0) + COALESCE("CANCELADO",0) > 0 AND "DATA_MOVIMENTACAO_SAIDA" IS NULL)"},
        {"update norva_pcp.lote_entrada set data_producao = trunc(sysdate) - 29.5, expedido = 0, cancelado = 0,"
         " data_movimentacao_saida = null"
         " where sequencial_produto = (select sequencial_produto from norva_ven.produto where codigo_produto = '102')",
         R"(UPDATE "NORVA_PCP"."LOTE_ENTRADA" SET "DATA_PRODUCAO" = CURRENT_DATE - 30 + interval '12 hours',
                   "EXPEDIDO" = 0, "CANCELADO" = 0, "DATA_MOVIMENTACAO_SAIDA" = NULL
             WHERE "SEQUENCIAL_PRODUTO" = (SELECT "SEQUENCIAL_PRODUTO" FROM "NORVA_VEN"."PRODUTO"
                                            WHERE "CODIGO_PRODUTO" = '102'))"},
        {"update norva_pcp.lote_entrada set data_producao = trunc(sysdate) - 99.75, expedido = 1, cancelado = 0,"
         " data_movimentacao_saida = trunc(sysdate) - 30"
         " where sequencial_produto = (select sequencial_produto from norva_ven.produto where codigo_produto = '103')",
         R"(UPDATE "NORVA_PCP"."LOTE_ENTRADA" SET "DATA_PRODUCAO" = CURRENT_DATE - 100 + interval '6 hours',
                   "EXPEDIDO" = 1, "CANCELADO" = 0, "DATA_MOVIMENTACAO_SAIDA" = CURRENT_DATE - 30
             WHERE "SEQUENCIAL_PRODUTO" = (SELECT "SEQUENCIAL_PRODUTO" FROM "NORVA_VEN"."PRODUTO"
                                            WHERE "CODIGO_PRODUTO" = '103'))"},
        {"update norva_pcp.lote_entrada set id_camara = 2 where numero_caixa in (select numero_caixa"
         " from norva_pcp.lote_entrada where id_camara = 1 and expedido = 0 and cancelado = 0 and rownum <= 3)",
         R"(UPDATE "NORVA_PCP"."LOTE_ENTRADA" SET "ID_CAMARA" = 2 WHERE "NUMERO_CAIXA" IN (SELECT "NUMERO_CAIXA"
             FROM "NORVA_PCP"."LOTE_ENTRADA" WHERE "ID_CAMARA" = 1 AND "EXPEDIDO" = 0 AND "CANCELADO" = 0 LIMIT 3))"},
        {"update norva_pcp.lote_entrada set id_camara = null where numero_caixa in (select numero_caixa"
         " from norva_pcp.lote_entrada where id_camara = 3 and expedido = 0 and cancelado = 0 and rownum <= 2)",
         R"(UPDATE "NORVA_PCP"."LOTE_ENTRADA" SET "ID_CAMARA" = NULL WHERE "NUMERO_CAIXA" IN (SELECT "NUMERO_CAIXA"
             FROM "NORVA_PCP"."LOTE_ENTRADA" WHERE "ID_CAMARA" = 3 AND "EXPEDIDO" = 0 AND "CANCELADO" = 0 LIMIT 2))"},
        {"update norva_pcp.lote_entrada set bloqueado = 1 where numero_caixa in (select numero_caixa"
         " from norva_pcp.lote_entrada where bloqueado = 0 and expedido = 0 and cancelado = 0 and id_camara = 4"
         " and rownum <= 4)",
         R"(UPDATE "NORVA_PCP"."LOTE_ENTRADA" SET "BLOQUEADO" = 1 WHERE "NUMERO_CAIXA" IN (SELECT "NUMERO_CAIXA"
             FROM "NORVA_PCP"."LOTE_ENTRADA" WHERE "BLOQUEADO" = 0 AND "EXPEDIDO" = 0 AND "CANCELADO" = 0
              AND "ID_CAMARA" = 4 LIMIT 4))"},
    };
    for (const Edicao& ed : edicoes) {
        if (e == Engine::PostgreSQL) {
            const std::string erro = serverPlant()->database.admin()->exec(ed.postgres);
            // A fatal assertion leaves edita() at the first edit that fails, so the ones after it
            // are not applied; this form also requires the function to return void.
            ASSERT_TRUE(erro.empty()) << erro << " in: " << ed.postgres;
        } else {
            testsupport::exec(ed.oracle);
        }
    }
}

// Runs the edits at most once per engine and program. They cannot simply be repeated: a second
// round would move three more boxes out of chamber 1 and block up to four more in chamber 4.
bool editado(Engine e)
{
    static bool feito[2] = {false, false};
    bool& f = feito[e == Engine::PostgreSQL ? 1 : 0];
    if (!f) {
        // Set before the edits run, so a failed round is reported once and not tried again on a
        // half-edited plant.
        f = true;
        edita(e);
    }
    return true;
}

// Rows of a plain statement that gives one text column (its rows joined by
// ';', fields by '|'), straight on the engine's base tables.
std::vector<std::vector<std::string>> linhas(Engine e, const std::string& sql)
{
    std::string text;
    if (e == Engine::PostgreSQL) {
        // A missing result becomes empty text, which gives no rows below.
        text = serverPlant()->database.admin()->text(sql).value_or("");
    } else {
        sqlite3* h = nullptr;
        // A connection of its own, read-only, so the expected figures do not pass through the
        // layer under test and cannot change the file.
        EXPECT_EQ(sqlite3_open_v2(demo().path.c_str(), &h, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
            // The aggregate gives one row even when no box matches, but its value is then NULL;
            // the text stays empty and no rows come out. The value is copied here because SQLite's
            // pointer ends with the statement.
            if (const unsigned char* v = sqlite3_column_text(st, 0)) text = reinterpret_cast<const char*>(v);
        } else {
            ADD_FAILURE() << sqlite3_errmsg(h) << " in: " << sql;
        }
        sqlite3_finalize(st);
        sqlite3_close(h);
    }
    std::vector<std::vector<std::string>> out;
    std::istringstream rows(text);
    // For example "10|102|3|45.5|90;10|103|1|12|30" becomes two rows of five fields. Codes used as
    // keys must therefore contain neither ';' nor '|'.
    for (std::string row; std::getline(rows, row, ';');) {
        std::vector<std::string> f;
        std::istringstream cells(row);
        for (std::string cell; std::getline(cells, cell, '|');) f.push_back(cell);
        out.push_back(std::move(f));
    }
    return out;
}

// Unreadable text becomes NaN, which compares equal to nothing, so a bad box count, weight or
// value fails the expectation instead of passing as zero.
double numero(const std::string& s) { return text::readDecimal(s).value_or(std::nan("")); }

// The boxes of the filter at the base date `data`, grouped by `chave` (two
// expressions), as "k1|k2|boxes|weight|value" rows.  A box is at the
// position of a day when it was produced up to its end and had not gone out
// by then (shipped or cancelled with its exit date after the day).
std::vector<std::vector<std::string>> posicao(Engine e, const Filtro& f, double data, const char* chaveSqlite,
                                              const char* chavePg)
{
    // The server plant must exist when the engine is PostgreSQL, because linhas() uses it without
    // asking.
    const bool pg = e == Engine::PostgreSQL;
    // Picks the wording for the engine. Both texts are built at each call, so they stay side by
    // side and can be compared.
    auto t = [pg](const std::string& sqlite, const std::string& postgres) { return pg ? postgres : sqlite; };
    // First instant after the base day, used as an exclusive limit. The file keeps dates as day
    // numbers: for base day 45000 the limit is 45001, so a box produced at 45000.99 counts and one
    // produced at 45001 does not.
    const std::string fim =
        pg ? "(TIMESTAMP '" + db::formatIsoDate(data) + "' + interval '1 day')" : text::decimalText(data + 1);
    // Age in whole days up to today, not up to the base date. With today at 45030, a box produced
    // at 45000.5 is 30 days old, since the cast drops the time of day.
    const std::string dias = pg ? "(CURRENT_DATE - L.\"DATA_PRODUCAO\"::date)"
                                : "(" + text::decimalText(hoje()) + " - CAST(L.DATA_PRODUCAO AS INTEGER))";
    std::string classes;
    // Builds the quoted list for IN: classes A and B give 'A','B'.
    for (const std::string& c : f.classes) classes += (classes.empty() ? "'" : ",'") + c + "'";
    // Cost per kilo from the latest reference month not after the box's production date, or 0 when
    // the product has none. It follows the production date, so a box keeps the same value at both
    // base dates.
    const std::string valorKg =
        t("COALESCE((SELECT C.VALOR_KG FROM NORVA_CST__CUSTO_PRODUTO_ACABADO C"
          " WHERE C.SEQUENCIAL_PRODUTO = L.SEQUENCIAL_PRODUTO AND C.MES_REFERENCIA <= L.DATA_PRODUCAO"
          " ORDER BY C.MES_REFERENCIA DESC LIMIT 1), 0)",
          "COALESCE((SELECT C.\"VALOR_KG\" FROM \"NORVA_CST\".\"CUSTO_PRODUTO_ACABADO\" C"
          " WHERE C.\"SEQUENCIAL_PRODUTO\" = L.\"SEQUENCIAL_PRODUTO\" AND C.\"MES_REFERENCIA\" <= L.\"DATA_PRODUCAO\""
          " ORDER BY C.\"MES_REFERENCIA\" DESC LIMIT 1), 0)");
    // Product 103 shows the exit rule: it left at midnight 30 days ago. For the base date 31 days
    // ago that moment equals the limit, so the boxes still count; for 30 days ago it lies before
    // the limit, so they are gone. A shipped or cancelled box without an exit date is left out at
    // any base date.
    std::string where = t("L.DATA_PRODUCAO < " + fim +
                              " AND NOT ((IFNULL(L.EXPEDIDO,0) <> 0 OR IFNULL(L.CANCELADO,0) <> 0)"
                              " AND (L.DATA_MOVIMENTACAO_SAIDA IS NULL OR L.DATA_MOVIMENTACAO_SAIDA < " +
                              fim + ")) AND L.TIPO = 'E' AND P.TIPO_CLASSIFICACAO IN (",
                          "L.\"DATA_PRODUCAO\" < " + fim +
                              " AND NOT ((COALESCE(L.\"EXPEDIDO\",0) <> 0 OR COALESCE(L.\"CANCELADO\",0) <> 0)"
                              " AND (L.\"DATA_MOVIMENTACAO_SAIDA\" IS NULL OR L.\"DATA_MOVIMENTACAO_SAIDA\" < " +
                              fim + ")) AND L.\"TIPO\" = 'E' AND P.\"TIPO_CLASSIFICACAO\" IN (") +
        classes + ") AND " + dias + " BETWEEN 0 AND 9999";
    // Blocked boxes count only when the filter asks for them.
    if (!f.bloqueadas) where += t(" AND L.BLOQUEADO = 0", " AND L.\"BLOQUEADO\" = 0");
    // Zero means no restriction, here and for the warehouse below.
    if (f.empresa > 0)
        where += t(" AND A.CODIGO_EMPRESA = ", " AND A.\"CODIGO_EMPRESA\" = ") + std::to_string(f.empresa);
    if (f.almoxarifado > 0)
        where +=
            t(" AND L.CODIGO_ALMOXARIFADO = ", " AND L.\"CODIGO_ALMOXARIFADO\" = ") + std::to_string(f.almoxarifado);
    if (f.semCamara) where += t(" AND L.ID_CAMARA IS NULL", " AND L.\"ID_CAMARA\" IS NULL");
    const std::string chave = pg ? chavePg : chaveSqlite;
    // The chamber is a LEFT JOIN so that boxes outside any chamber stay in the sums; the other
    // joins drop a box whose product, warehouse or line is missing. Value is summed box by box,
    // because boxes of one product may carry different costs. GROUP BY 1, 2 refers to the two key
    // expressions by position.
    const std::string agrupado = "SELECT " + chave + ", COUNT(*) AS N, " +
        t("SUM(IFNULL(L.PESO, 0))", "SUM(COALESCE(L.\"PESO\", 0))") + " AS W, " +
        t("SUM(IFNULL(L.PESO, 0) * ", "SUM(COALESCE(L.\"PESO\", 0) * ") + valorKg + ") AS V" +
        t(" FROM NORVA_PCP__LOTE_ENTRADA L"
          " JOIN NORVA_VEN__PRODUTO P ON P.SEQUENCIAL_PRODUTO = L.SEQUENCIAL_PRODUTO"
          " JOIN NORVA_MAT__ALMOXARIFADO A ON A.CODIGO_ALMOXARIFADO = L.CODIGO_ALMOXARIFADO"
          " JOIN NORVA_VEN__LINHA LI ON LI.SEQUENCIAL_LINHA = P.SEQUENCIAL_LINHA"
          " LEFT JOIN NORVA_MAT__CAMARA CA ON CA.ID_CAMARA = L.ID_CAMARA",
          " FROM \"NORVA_PCP\".\"LOTE_ENTRADA\" L"
          " JOIN \"NORVA_VEN\".\"PRODUTO\" P ON P.\"SEQUENCIAL_PRODUTO\" = L.\"SEQUENCIAL_PRODUTO\""
          " JOIN \"NORVA_MAT\".\"ALMOXARIFADO\" A ON A.\"CODIGO_ALMOXARIFADO\" = L.\"CODIGO_ALMOXARIFADO\""
          " JOIN \"NORVA_VEN\".\"LINHA\" LI ON LI.\"SEQUENCIAL_LINHA\" = P.\"SEQUENCIAL_LINHA\""
          " LEFT JOIN \"NORVA_MAT\".\"CAMARA\" CA ON CA.\"ID_CAMARA\" = L.\"ID_CAMARA\"") +
        " WHERE " + where + " GROUP BY 1, 2";
    // Folds the groups into the single text that linhas() splits. Joining with a NULL gives NULL
    // and the aggregate skips it, so a group with a NULL key would vanish; the caller's
    // expressions have to prevent that.
    const std::string todas = t("SELECT group_concat(K1 || '|' || K2 || '|' || N || '|' || W || '|' || V, ';') FROM (",
                                "SELECT string_agg(K1 || '|' || K2 || '|' || N || '|' || W || '|' || V, ';') FROM (") +
        agrupado + ") G";
    // Ensures the edits are in place even when a test asks for sums before anything else.
    editado(e);
    return linhas(e, todas);
}

} // namespace

std::string engineName(Engine e) { return e == Engine::SQLite ? "SQLite" : "PostgreSQL"; }

bool available(Engine e)
{
    if (e == Engine::PostgreSQL && !serverPlant()) return false;
    // Makes the demo file before the edits are applied to it.
    if (e == Engine::SQLite) demo();
    return editado(e);
}

std::string database(Engine e)
{
    // Called for its effect: the plant is built and edited before its name is handed out. Without
    // a server the PostgreSQL branch has no plant to name.
    available(e);
    return e == Engine::PostgreSQL ? serverPlant()->layer->name() : "Data_Base";
}

// Asks the plant for its clock through the layer, with the same Oracle-style statement on both
// engines.
db::DateTime agora(Engine e)
{
    db::Query q(database(e));
    q.setSqlText("SELECT SYSDATE FROM DUAL");
    q.open();
    return q.field(0).asDateTime();
}

// Whole day number of the local date on the test machine, the same expression that anchors the
// server's boxes.
double hoje() { return std::floor(db::localNow()); }

PorProduto somasPorProduto(Engine e, const Filtro& f, double data)
{
    PorProduto out;
    for (const auto& r : posicao(e, f, data, "LI.CODIGO_LINHA AS K1, P.CODIGO_PRODUTO AS K2",
                                 "LI.\"CODIGO_LINHA\" AS K1, P.\"CODIGO_PRODUTO\" AS K2")) {
        // A row of another size is reported and skipped, since the indexes below need five fields.
        if (r.size() != 5) {
            ADD_FAILURE() << "row of " << r.size() << " fields";
            continue;
        }
        // The line code stays text while the product code becomes a number, so products sort
        // numerically within a line.
        out[{r[0], numero(r[1])}] = est026::Valores{numero(r[2]), numero(r[3]), numero(r[4])};
    }
    return out;
}

PorCamara somasPorCamara(Engine e, const Filtro& f, double data)
{
    PorCamara out;
    // Boxes outside any chamber get chamber -1; left as NULL, their group would drop out of the
    // joined text.
    for (const auto& r : posicao(e, f, data, "L.CODIGO_ALMOXARIFADO AS K1, COALESCE(CA.CODIGO_CAMARA, -1) AS K2",
                                 "L.\"CODIGO_ALMOXARIFADO\" AS K1, COALESCE(CA.\"CODIGO_CAMARA\", -1) AS K2")) {
        if (r.size() != 5) {
            ADD_FAILURE() << "row of " << r.size() << " fields";
            continue;
        }
        out[{numero(r[0]), numero(r[1])}] = est026::Valores{numero(r[2]), numero(r[3]), numero(r[4])};
    }
    return out;
}

est026::Valores total(const PorProduto& p)
{
    est026::Valores t;
    for (const auto& [k, v] : p) t += v;
    return t;
}

void expectNear(double got, double want, const std::string& what)
{
    // The tolerance is relative for large figures and absolute below 1: a wanted 250000 allows
    // 0.25, a wanted 0.2 allows 0.000001.
    EXPECT_NEAR(got, want, 1e-6 * std::max(1.0, std::abs(want))) << what;
}

void expectValores(const est026::Valores& got, const est026::Valores& want, const std::string& what)
{
    // Box counts must match exactly; weight and value are sums of fractions, which may differ in
    // the last digits with the order of adding.
    EXPECT_EQ(got.caixas, want.caixas) << what << " boxes";
    expectNear(got.peso, want.peso, what + " weight");
    expectNear(got.valor, want.valor, what + " value");
}

// Runs the report program on the engine's plant and returns its exit code and output. A nonzero
// code is not a failure here, so tests can also check runs that are meant to be refused.
ToolRun tool(Engine e, const QStringList& args)
{
    available(e);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Taken out so that a settings variable inherited from the caller's environment does not reach
    // the tool beside the values set below.
    env.remove("EST026_SETTINGS");
    if (e == Engine::SQLite) {
        env.insert("EST026_SERVER_NAME", QString::fromStdString(demo().path));
        env.insert("EST026_USER_NAME", QString::fromStdString(demo().user));
        env.insert("EST026_PASSWORD", QString::fromStdString(demo().password));
        env.insert("EST026_ROLE_PASSWORD", QString::fromStdString(demo().rolePassword));
    } else {
        pgtest::Database& d = serverPlant()->database;
        const pgtest::Server s = pgtest::server();
        env.insert("EST026_SERVER_NAME",
                   QString::fromStdString("postgresql:///" + d.name() + "?host=" + s.host + "&port=" + s.port));
        env.insert("EST026_USER_NAME", QString::fromStdString(d.user()));
        env.insert("EST026_PASSWORD", QString::fromStdString(d.password()));
        env.insert("EST026_ROLE_PASSWORD", QString::fromStdString(d.options().rolePassword));
    }
    env.insert("EST026_DEFAULT_COMPANY", "1");
    // Lets Qt run without a display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(EST026_REPORT_TOOL), args);
    ToolRun r;
    // Covers a tool that cannot start, crashes or runs past five minutes. The caller gets a
    // default ToolRun, and QProcess kills a process still running when it is destroyed.
    if (!p.waitForFinished(300000) || p.exitStatus() != QProcess::NormalExit) {
        ADD_FAILURE() << "est026-report did not finish";
        return r;
    }
    r.code = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

QString outPath(const QString& name) { return testsupport::freshOutPath(COMPARISON_TMP, name); }

// Writes the expected figures beside the workbook, runs the Python checker on workbook and PDF,
// and returns the JSON object it prints. On a nonzero exit the test fails with the checker's error
// text and the result is an empty object.
QJsonObject checkWorkbook(const QString& xlsx, const QString& pdf, const QJsonObject& expected)
{
    const QString expect = xlsx + QStringLiteral(".expect.json");
    QFile f(expect);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QJsonDocument(expected).toJson());
    // Closing flushes the file, so the checker reads the complete JSON.
    f.close();
    QProcess checker;
    checker.start(QStringLiteral(COMPARISON_PYTHON),
                  {QStringLiteral(COMPARISON_CHECKER), "--xlsx", xlsx, "--expect", expect, "--recalc",
                   QStringLiteral(COMPARISON_RECALC), "--pdf", pdf});
    EXPECT_TRUE(checker.waitForFinished(300000));
    const QString err = QString::fromUtf8(checker.readAllStandardError());
    EXPECT_EQ(checker.exitCode(), 0) << err.toStdString();
    if (checker.exitCode() != 0) return {};
    return QJsonDocument::fromJson(checker.readAllStandardOutput()).object();
}

QJsonObject expected(Engine e, const Filtro& f, double primeira, double segunda)
{
    auto valores = [](const est026::Valores& v) { return QJsonArray{v.caixas, v.peso, v.valor}; };
    const PorProduto p1 = somasPorProduto(e, f, primeira), p2 = somasPorProduto(e, f, segunda);
    // Joins the two dates by key. A product present at one date only still gets an entry, with a
    // default Valores for the other date; product 102, produced 30 days ago, is such a case when
    // the first date is earlier than that.
    std::map<std::pair<std::string, double>, std::pair<est026::Valores, est026::Valores>> produtos;
    for (const auto& [k, v] : p1) produtos[k].first = v;
    for (const auto& [k, v] : p2) produtos[k].second = v;
    QJsonArray linhasProduto;
    for (const auto& [k, v] : produtos)
        linhasProduto.append(QJsonObject{{"line", QString::fromStdString(k.first)},
                                         {"product", k.second},
                                         {"first", valores(v.first)},
                                         {"second", valores(v.second)}});
    const PorCamara c1 = somasPorCamara(e, f, primeira), c2 = somasPorCamara(e, f, segunda);
    // Same joining for chambers, keyed by warehouse and chamber code, with -1 standing for no
    // chamber.
    std::map<std::pair<double, double>, std::pair<est026::Valores, est026::Valores>> camaras;
    for (const auto& [k, v] : c1) camaras[k].first = v;
    for (const auto& [k, v] : c2) camaras[k].second = v;
    QJsonArray linhasCamara;
    for (const auto& [k, v] : camaras)
        linhasCamara.append(QJsonObject{
            {"warehouse", k.first}, {"chamber", k.second}, {"first", valores(v.first)}, {"second", valores(v.second)}});
    auto texto = [](double d) { return QString::fromStdString(data::dateText(d, "dd/mm/yyyy")); };
    return QJsonObject{{"dates", QJsonArray{texto(primeira), texto(segunda)}},
                       {"products", linhasProduto},
                       {"chambers", linhasCamara}};
}

QString pdfText(const QString& pdf, int page)
{
    QStringList args{"-layout", "-enc", "UTF-8"};
    // Page numbers start at 1 and the same number is given as first and last page; zero or less
    // takes the whole document.
    if (page > 0) args << "-f" << QString::number(page) << "-l" << QString::number(page);
    QProcess p;
    // The final "-" sends the text to standard output, where it is read below.
    p.start("pdftotext", args << pdf << "-");
    EXPECT_TRUE(p.waitForFinished(60000));
    return QString::fromUtf8(p.readAllStandardOutput());
}

int pdfPages(const QString& pdf)
{
    QProcess p;
    p.start("pdfinfo", {pdf});
    p.waitForFinished(60000);
    const auto m = QRegularExpression(R"(Pages:\s+(\d+))").match(QString::fromUtf8(p.readAllStandardOutput()));
    // No "Pages:" line, also when pdfinfo could not run, gives -1, which no real page count can
    // equal.
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

} // namespace cmptest
