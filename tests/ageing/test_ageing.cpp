// Stock ageing by bands of days in stock, on demo ERP databases: the ageing
// statement (through the database layer, the report's sections and
// parameters) against sums per product line and band computed here straight
// on the base tables, on both engines; the ageing report printed by the
// report window and by est026-report, read back with poppler; the
// workbook's sheet "Idade" and its chart read back with openpyxl and
// recalculated by LibreOffice (check_idade_workbook.py).
#include "db/db.h"
#include "demo_database.h"
#include "fixture.h" // the ERP on the test server (tests/erp_pg)
#include "report/format.h"
#include "report/report.h"
#include "reports/IdadeLayout.h"
#include "reports/IdadePlanilha.h"
#include "reports/U_REstoqueFisicoValorizadoQuelmar.h"
#include "reports/q_idade_sql.h"
#include "text/atomic_file.h"
#include "text/format.h"
#include "text/numbers.h"
#include "ui/language.h"
#include "ui/messages.h"
#include "ui/progress.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <clocale>
#include <cmath>
#include <map>
#include <memory>
#include <sstream>
#include <utility>

namespace {

using est026::EstoqueFiltro;
using est026::IdadeEstoque;
using est026::IdadeValores;

// Callers go through this one function, so they ask for the shared demo with the same settings.
testsupport::SharedDemo& demo()
{
    testsupport::DemoSetup setup;
    setup.folderPrefix = AGEING_TMP;
    setup.boxes = 900;
    return testsupport::sharedDemo(setup);
}

enum class Engine { SQLite, PostgreSQL };

// Googletest accepts only letters, digits and underscores in a parameter name; the result ends the
// test's name, as in Engines/AgeingOnEngine.<test>/SQLite.
std::string engineName(const ::testing::TestParamInfo<Engine>& info)
{
    return info.param == Engine::SQLite ? "SQLite" : "PostgreSQL";
}

// The demo plant of the test server and the database of the layer attached
// to it, made once for the program; null without a server.
struct ServerPlant {
    pgtest::Database database{900};
    // Declared after `database`, so it is destroyed first and the layer lets go of its connection
    // before the test database object goes away.
    std::unique_ptr<db::Database> layer;
};

ServerPlant* serverPlant()
{
    // The lambda runs on the first call and its result is kept, a null one too, so later tests do
    // not look for the server again. If it throws, the static stays uninitialised and the next
    // call starts over.
    static std::unique_ptr<ServerPlant> plant = []() -> std::unique_ptr<ServerPlant> {
        // An unset and an empty URI both count as no server.
        if (!pgtest::adminUri() || !*pgtest::adminUri()) return nullptr;
        auto p = std::make_unique<ServerPlant>();
        // Boxes made up to today, so that every band has some; a role
        // password that a SET ROLE text takes bare, as the ERP's are.
        p->database.options().anchorDate = std::floor(db::localNow());
        // A word written without quotes cannot begin with a digit, hence one letter first and then
        // 28 letters or digits, 29 characters in all.
        p->database.options().rolePassword = pgtest::randomText(1, "ABCDEFGHIJKLMNOPQRSTUVWXYZ") +
            pgtest::randomText(28, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
        // Copied into a string because the next setlocale call may overwrite the text behind the
        // returned pointer.
        const std::string numeric = std::setlocale(LC_NUMERIC, nullptr);
        // The plant is created under the C numeric locale, where the decimal separator is a point,
        // and the program's own locale is put back afterwards.
        std::setlocale(LC_NUMERIC, "C");
        p->database.create();
        std::setlocale(LC_NUMERIC, numeric.c_str());
        const pgtest::Server s = pgtest::server();
        db::ParamList params;
        // The host travels as a query parameter, not before the database name, so that a socket
        // directory with slashes in it fits as well as a host name.
        params.setValue("SERVER NAME", "postgresql:///" + p->database.name() + "?host=" + s.host + "&port=" + s.port);
        params.setValue("USER NAME", p->database.user());
        params.setValue("PASSWORD", p->database.password());
        params.setValue("DEFAULT COMPANY", "1");
        p->layer = std::make_unique<db::Database>("Data_Base_Idade_PG");
        p->layer->setParams(params);
        const std::string rolePassword = p->database.options().rolePassword;
        // Set before open(), so the very first connection already has the role and company 1. The
        // password is captured by value because the callback stays with the layer after this
        // function returns.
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
    // The static keeps ownership; callers must not delete the pointer.
    return plant.get();
}

// A filter of the report and the sums it asks of the base tables.
struct Case {
    const char* what;
    // Upper limits in days, each included in its band, in rising order. n limits make n + 1 bands,
    // the last one open-ended.
    std::vector<int> limites;
    // 0 leaves the company out of the conditions and so takes them all.
    int empresa = 1;
    bool tendal = true, desossa = true, miudos = true, subProduto = true;
    // Both ends are included, as BETWEEN does in plainSums.
    int diasInicial = 0, diasFinal = 9999;
    bool semCamara = false;
    bool somenteDisponivel = false;
    bool bloqueadas = false; // list blocked production too

    // The same Case feeds this filter and plainSums, so a field added to one has to be added to
    // the other, or the two sides select different boxes.
    EstoqueFiltro filtro() const
    {
        EstoqueFiltro f;
        f.empresa = empresa;
        f.tendal = tendal;
        f.desossa = desossa;
        f.miudos = miudos;
        f.subProduto = subProduto;
        f.diasInicial = diasInicial;
        f.diasFinal = diasFinal;
        // -1 asks for boxes that have no chamber, 0 sets no condition on the chamber.
        f.camara = semCamara ? -1 : 0;
        f.somenteDisponivelVenda = somenteDisponivel;
        f.producaoBloqueada = bloqueadas;
        return f;
    }
};

// Fields not named keep the defaults of Case. The workbook test picks entries 0, 2 and 3 by
// position, so a new case belongs at the end.
const Case kCases[] = {
    {.what = "the window's defaults", .limites = {30, 60, 90, 180, 365}},
    {.what = "every company, one limit at 0", .limites = {0}, .empresa = 0},
    {.what = "deboned cuts and offal, 10 to 400 days, seven limits",
     .limites = {7, 14, 28, 56, 112, 224, 448},
     .tendal = false,
     .subProduto = false,
     .diasInicial = 10,
     .diasFinal = 400},
    {.what = "boxes without chamber", .limites = {45, 90}, .semCamara = true},
    {.what = "available for sale, blocked production too",
     .limites = {1000},
     .somenteDisponivel = true,
     .bloqueadas = true},
};

using Sums = std::map<std::pair<std::string, int>, IdadeValores>; // (line code, band)

// The sums per line and band of one case, computed straight on the base
// tables of the engine (not through the database layer).
Sums plainSums(Engine engine, const Case& c)
{
    // Builds one statement for the engine and has the database pack the whole result into a single
    // text, which is split again below. Both engines thus share the parsing and differ only in how
    // that one text is fetched.
    const bool pg = engine == Engine::PostgreSQL;
    // Both spellings are given at each use: the SQLite file joins schema and table with two
    // underscores, PostgreSQL has real schemas and quoted names.
    auto t = [pg](const char* sqlite, const char* postgres) { return std::string(pg ? postgres : sqlite); };
    // Age in whole days. On SQLite the dates are day numbers with the time as fraction, on the
    // same scale as db::localNow(): today 45000.4 and production 44970.9 give 45000 - 44970 = 30.
    // PostgreSQL drops the time with ::date.
    std::ostringstream days;
    if (pg)
        days << "(CURRENT_DATE - L.\"DATA_PRODUCAO\"::date)";
    else
        days << "(" << static_cast<long long>(std::floor(db::localNow())) << " - CAST(L.DATA_PRODUCAO AS INTEGER))";
    // CASE takes the first branch that holds, so rising limits need no lower bounds. With 30, 60,
    // 90, 180 and 365, an age of 30 gives band 1, 31 gives band 2 and 366 falls to ELSE, band 6.
    std::string band = "CASE";
    for (std::size_t i = 0; i < c.limites.size(); ++i)
        band += " WHEN " + days.str() + " <= " + std::to_string(c.limites[i]) + " THEN " + std::to_string(i + 1);
    band += " ELSE " + std::to_string(c.limites.size() + 1) + " END";
    // A case must leave at least one class on, since PostgreSQL rejects an empty IN list.
    std::string classes;
    for (auto [on, code] :
         {std::pair{c.tendal, "'CCO'"}, {c.desossa, "'CSO'"}, {c.miudos, "'MIU'"}, {c.subProduto, "'SUB'"}})
        if (on) classes += (classes.empty() ? "" : ",") + std::string(code);
    // The cost of the latest reference month not after the production date, or 0 when there is
    // none. As a subquery limited to one row it cannot multiply the boxes, which a join to the
    // cost table could do.
    const std::string valuePerKg =
        t("COALESCE((SELECT C.VALOR_KG FROM NORVA_CST__CUSTO_PRODUTO_ACABADO C"
          " WHERE C.SEQUENCIAL_PRODUTO = L.SEQUENCIAL_PRODUTO AND C.MES_REFERENCIA <= L.DATA_PRODUCAO"
          " ORDER BY C.MES_REFERENCIA DESC LIMIT 1), 0)",
          "COALESCE((SELECT C.\"VALOR_KG\" FROM \"NORVA_CST\".\"CUSTO_PRODUTO_ACABADO\" C"
          " WHERE C.\"SEQUENCIAL_PRODUTO\" = L.\"SEQUENCIAL_PRODUTO\" AND C.\"MES_REFERENCIA\" <= L.\"DATA_PRODUCAO\""
          " ORDER BY C.\"MES_REFERENCIA\" DESC LIMIT 1), 0)");
    std::string where = t("L.TIPO = 'E' AND L.CANCELADO = 0 AND L.EXPEDIDO = 0",
                          "L.\"TIPO\" = 'E' AND L.\"CANCELADO\" = 0 AND L.\"EXPEDIDO\" = 0");
    where += t(" AND P.TIPO_CLASSIFICACAO IN (", " AND P.\"TIPO_CLASSIFICACAO\" IN (") + classes + ")";
    where += " AND " + days.str() + " BETWEEN " + std::to_string(c.diasInicial) + " AND " + std::to_string(c.diasFinal);
    // Blocked boxes are left out unless the case asks for them; asking adds them to the others, it
    // does not select them alone.
    if (!c.bloqueadas) where += t(" AND L.BLOQUEADO = 0", " AND L.\"BLOQUEADO\" = 0");
    if (c.empresa > 0)
        where += t(" AND A.CODIGO_EMPRESA = ", " AND A.\"CODIGO_EMPRESA\" = ") + std::to_string(c.empresa);
    if (c.semCamara) where += t(" AND L.ID_CAMARA IS NULL", " AND L.\"ID_CAMARA\" IS NULL");
    // A box without a chamber has a null flag here and counts as available.
    if (c.somenteDisponivel)
        where += t(" AND IFNULL(CA.NAO_DISPONIVEL_VENDA, 0) = 0", " AND COALESCE(CA.\"NAO_DISPONIVEL_VENDA\", 0) = 0");
    // The chamber is the one outer join: boxes without a chamber must stay, or the case that asks
    // for exactly those would be empty. GROUP BY 1, 2 refers to the line code and the band
    // expression by their position.
    const std::string grouped = "SELECT " + t("LI.CODIGO_LINHA", "LI.\"CODIGO_LINHA\"") + " AS LINHA, " + band +
        " AS FAIXA, COUNT(*) AS N, " + t("SUM(IFNULL(L.PESO, 0))", "SUM(COALESCE(L.\"PESO\", 0))") + " AS W, " +
        t("SUM(IFNULL(L.PESO, 0) * ", "SUM(COALESCE(L.\"PESO\", 0) * ") + valuePerKg + ") AS V" +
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
    // Rows are parted by semicolons and cells by bars, so "L1|2|14|350.5|4200" reads as line L1,
    // band 2, 14 boxes, weight 350.5, value 4200. A line code must contain neither sign. The
    // COALESCE calls matter here too: a null sum would make the whole row's text null, and the
    // aggregate would drop it silently.
    const std::string all =
        t("SELECT group_concat(LINHA || '|' || FAIXA || '|' || N || '|' || W || '|' || V, ';') FROM (",
          "SELECT string_agg(LINHA || '|' || FAIXA || '|' || N || '|' || W || '|' || V, ';') FROM (") +
        grouped + ") G";
    std::string text;
    if (pg) {
        // The aggregate over no rows is null and becomes an empty text, hence an empty map. The
        // admin connection is used so that the layer under test has no part in the expected sums.
        text = serverPlant()->database.admin()->text(all).value_or("");
    } else {
        sqlite3* h = nullptr;
        // A second, read-only handle on the demo file, independent of the layer's connection.
        EXPECT_EQ(sqlite3_open_v2(demo().path.c_str(), &h, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(h, all.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
            // Null means that no box matched; the text stays empty and the caller decides whether
            // that is a failure.
            if (const unsigned char* v = sqlite3_column_text(st, 0)) text = reinterpret_cast<const char*>(v);
        } else {
            ADD_FAILURE() << sqlite3_errmsg(h) << " in: " << all;
        }
        // Finalizing is also right after a failed prepare: st is then null, which SQLite accepts.
        sqlite3_finalize(st);
        sqlite3_close(h);
    }
    Sums out;
    std::istringstream rows(text);
    std::string row;
    while (std::getline(rows, row, ';')) {
        std::vector<std::string> f;
        std::istringstream cells(row);
        for (std::string cell; std::getline(cells, cell, '|');) f.push_back(cell);
        // The statement writes five cells per row; any other number means a separator got into the
        // data or a cell came out empty at the end.
        if (f.size() != 5) {
            ADD_FAILURE() << "row " << row;
            continue;
        }
        // A weight or value that cannot be read turns into NaN, which no later comparison accepts
        // as near.
        auto num = [](const std::string& s) { return text::readDecimal(s).value_or(std::nan("")); };
        out[{f[0], static_cast<int>(num(f[1]))}] = IdadeValores{num(f[2]), num(f[3]), num(f[4])};
    }
    return out;
}

// Runs each test body once per engine. On PostgreSQL the tests are skipped, not failed, when no
// server is configured.
class AgeingOnEngine : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override
    {
        if (GetParam() == Engine::PostgreSQL && !serverPlant())
            GTEST_SKIP() << "no PostgreSQL instance: start one with eval \"$(bash scripts/pg-instance.sh start)\"";
    }
    std::string database() const
    {
        // SetUp has skipped the test when there is no plant, so the pointer is valid here.
        if (GetParam() == Engine::PostgreSQL) return serverPlant()->layer->name();
        // Called for its effect: the demo has to exist before a query names its database.
        demo();
        return "Data_Base";
    }
};

// The tolerance is relative with a floor: a wanted 2,000,000 allows 2, a wanted 0.5 allows
// 0.000001. Sums added up in another order differ in their last digits, so exact equality would be
// too strict.
void expectNear(double got, double want, const std::string& what)
{
    EXPECT_NEAR(got, want, 1e-6 * std::max(1.0, std::abs(want))) << what;
}

QString tempPath(const QString& name)
{
    QDir().mkpath(QStringLiteral(AGEING_TMP));
    const QString p = QStringLiteral(AGEING_TMP) + QLatin1Char('/') + name;
    // A file left by an earlier run is removed, so that finding the file later proves this run
    // wrote it, and not finding it proves this run did not.
    QFile::remove(p);
    return p;
}

// What the sheet "Idade" must hold, as check_idade_workbook.py reads it:
// the result's lines with their product counts and, per band, the sums of
// `plain` (sums over the base tables) or, without them, of the result.
QJsonObject expectedSheet(const IdadeEstoque& idade, const Sums* plain)
{
    QJsonArray bands, lines;
    for (const std::string& b : est026::RotulosFaixas(idade.limites, ui::LangPortuguese))
        bands.append(QString::fromStdString(b));
    for (const est026::IdadeLinha& l : idade.linhas) {
        QJsonArray sums;
        // One step more than there are limits, for the open-ended last band.
        for (std::size_t k = 0; k <= idade.limites.size(); ++k) {
            IdadeValores v = l.faixas.at(k);
            if (plain) {
                // The map counts bands from 1, the vector from 0. A band without boxes has no
                // entry in the map and is expected as zeros.
                const auto it = plain->find({l.codigo, static_cast<int>(k + 1)});
                v = it == plain->end() ? IdadeValores{} : it->second;
            }
            sums.append(QJsonArray{v.caixas, v.peso, v.valor});
        }
        lines.append(QJsonObject{{"name", QString::fromStdString(l.descricao)},
                                 {"products", static_cast<int>(l.produtos.size())},
                                 {"bands", sums}});
    }
    return QJsonObject{
        {"title", QStringLiteral("Estoque Físico Valorizado por Idade")}, {"bands", bands}, {"lines", lines}};
}

// check_idade_workbook.py on `book`, against `expected` and `pdf` (empty:
// none); its JSON summary, or an empty object with a failure.
QJsonObject checkSheet(const QString& book, const QJsonObject& expected, const QString& pdf,
                       const QString& sheets = QStringLiteral("Idade"))
{
    // The expectation is written next to the workbook, as <book>.expect.json, and closed before
    // the checker starts so that its whole content is on disk.
    const QString expect = book + QStringLiteral(".expect.json");
    QFile f(expect);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QJsonDocument(expected).toJson());
    f.close();
    QStringList args{QStringLiteral(AGEING_WORKBOOK_CHECKER), "--xlsx",   book,  "--expect", expect, "--recalc",
                     QStringLiteral(AGEING_WORKBOOK_RECALC),  "--sheets", sheets};
    if (!pdf.isEmpty()) args << "--pdf" << pdf;
    QProcess checker;
    checker.start(QStringLiteral(AGEING_PYTHON), args);
    // Five minutes, as the checker has the workbook recalculated by LibreOffice.
    EXPECT_TRUE(checker.waitForFinished(300000));
    const QString err = QString::fromUtf8(checker.readAllStandardError());
    EXPECT_EQ(checker.exitCode(), 0) << err.toStdString();
    // The empty object makes the callers' toInt(-1) checks fail as well, so a failed checker
    // cannot pass for a result.
    if (checker.exitCode() != 0) return {};
    return QJsonDocument::fromJson(checker.readAllStandardOutput()).object();
}

TEST_P(AgeingOnEngine, BandsAgreeWithPlainSumsOverTheBaseTables)
{
    // Walks the result and looks up each line and band in the independent sums; the count of
    // matches afterwards covers the other direction.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const IdadeEstoque idade =
            est026::ConsultaIdade(database(), c.filtro(), c.limites, [] { return db::localNow(); });
        const Sums plain = plainSums(GetParam(), c);
        // Two empty sides would agree without testing anything.
        ASSERT_FALSE(plain.empty()) << "the case selects boxes";
        const std::size_t bands = c.limites.size() + 1;
        std::size_t cells = 0;
        IdadeValores grand;
        for (const est026::IdadeLinha& l : idade.linhas) {
            ASSERT_EQ(l.faixas.size(), bands);
            IdadeValores products;
            for (std::size_t k = 0; k < bands; ++k) {
                const std::string where = "line " + l.codigo + ", band " + std::to_string(k + 1);
                const auto it = plain.find({l.codigo, static_cast<int>(k + 1)});
                // A pair missing from the plain sums means no box, so the result must hold zeros
                // there.
                const IdadeValores want = it == plain.end() ? IdadeValores{} : it->second;
                if (it != plain.end()) ++cells;
                // Counts must match exactly; weights and values get the tolerance of expectNear.
                EXPECT_EQ(l.faixas[k].caixas, want.caixas) << where;
                expectNear(l.faixas[k].peso, want.peso, where + " weight");
                expectNear(l.faixas[k].valor, want.valor, where + " value");
                // The grand totals per band are the lines' sums.
                grand += want;
            }
            // This check stays inside the result: a line's products have to add up to the line's
            // own total, while the bands above are held against the base tables.
            for (const est026::IdadeProduto& p : l.produtos) products += p.total;
            EXPECT_EQ(products.caixas, l.total.caixas) << "products of line " << l.codigo;
            expectNear(products.valor, l.total.valor, "products' value of line " + l.codigo);
        }
        // The loop sees just the lines the result has. If a line were missing, its pairs would
        // never be looked up and the count would fall short of the map's size.
        EXPECT_EQ(cells, plain.size()) << "every line and band of the plain sums is in the result";
        EXPECT_EQ(idade.total.caixas, grand.caixas);
        expectNear(idade.total.peso, grand.peso, "grand weight");
        expectNear(idade.total.valor, grand.valor, "grand value");
        // Holds also for the case with company 0, where the filter names no single company.
        EXPECT_FALSE(idade.empresa.empty());
    }
}

// The sheet "Idade" of the ageing result of a few filters beside the ageing
// report printed from the same result: recalculated by LibreOffice, every
// line total and the grand total, per band and in total, equal to the sums
// over the base tables and printed in the PDF; the chart bound to the cells
// of the line totals.
TEST_P(AgeingOnEngine, WorkbookSheetAgreesWithPlainSumsAndThePdf)
{
    // The three cases have 5, 7 and 2 limits, so the sheet and its chart are tried with 6, 8 and 3
    // bands.
    for (const Case& c : {kCases[0], kCases[2], kCases[3]}) {
        SCOPED_TRACE(c.what);
        const IdadeEstoque idade =
            est026::ConsultaIdade(database(), c.filtro(), c.limites, [] { return db::localNow(); });
        ASSERT_FALSE(idade.linhas.empty());
        const Sums plain = plainSums(GetParam(), c);

        // Named by engine: ctest runs the engines side by side.
        const QString engine = GetParam() == Engine::PostgreSQL ? "pg" : "sqlite";
        const QString pdf = tempPath("sheet-idade-" + engine + ".pdf"),
                      book = tempPath("sheet-idade-" + engine + ".xlsx");
        // The report reads from this pipeline through a bare pointer, so `rows` is declared before
        // `rep` and destroyed after it.
        std::unique_ptr<report::ColumnPipeline> rows = estoque::LinhasIdade(idade);
        std::unique_ptr<report::Report> rep = estoque::CriaRelatorioIdade(idade, rows.get(), ui::LangPortuguese);
        // Printer output with the dialog switched off, so the run needs nobody to answer it.
        rep->deviceType = report::DeviceType::Printer;
        rep->showPrintDialog = false;
        {
            // The inner block ends the life of the file object before the checker opens the PDF;
            // the workbook below is handled the same way.
            text::AtomicFile f(pdf.toStdString());
            ASSERT_TRUE(rep->printToFile(f));
            f.commit();
        }
        est026::CabecalhoEstoque cabecalho;
        cabecalho.titulo = estoque::TituloIdade(ui::LangPortuguese);
        {
            text::AtomicFile f(book.toStdString());
            estoque::GravaPlanilhaIdade(idade, cabecalho, estoque::RodapeDaIdade(idade, db::localNow()), f);
            f.commit();
        }
        const QJsonObject found = checkSheet(book, expectedSheet(idade, &plain), pdf);
        // -1 stands in for a missing key and can never equal a real count.
        EXPECT_EQ(found.value("lines").toInt(-1), static_cast<int>(idade.linhas.size()));
        EXPECT_EQ(found.value("details").toInt(-1), static_cast<int>(idade.produtos()));
        // The chart has one series per band, the open-ended one included.
        EXPECT_EQ(found.value("series").toInt(-1), static_cast<int>(c.limites.size() + 1));
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, AgeingOnEngine, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), engineName);

TEST(AgeingBands, ListsAreReadOrRefused)
{
    struct Item {
        const char* text;
        // No value means that the list must be refused.
        std::optional<std::vector<int>> limites;
    };
    // Blanks around a number are accepted, but limits must rise strictly, so 30,30 is refused like
    // 60,30. The comma always separates: "1,5" is the two limits 1 and 5, never one and a half,
    // and "1.5" is refused because limits are whole days.
    const Item items[] = {
        {"30,60,90,180,365", std::vector<int>{30, 60, 90, 180, 365}},
        {" 7 , 14 ", std::vector<int>{7, 14}},
        {"0", std::vector<int>{0}},
        {"30,30", std::nullopt},
        {"60,30", std::nullopt},
        {"30,abc", std::nullopt},
        {"30,,60", std::nullopt},
        {"", std::nullopt},
        {"-5,10", std::nullopt},
        {"1.5", std::nullopt},
        {"1,5", std::vector<int>{1, 5}},
        {"100000", std::nullopt},
    };
    for (const Item& i : items) {
        std::string why;
        const auto got = est026::LeFaixasIdade(i.text, why);
        EXPECT_EQ(got, i.limites) << '"' << i.text << '"';
        // A reason has to be given exactly when the list is refused.
        EXPECT_EQ(why.empty(), got.has_value()) << '"' << i.text << "\": " << why;
    }
    // The next band starts one day after the previous limit: 30 and 60 give 0 to 30, 31 to 60 and
    // over 60.
    EXPECT_EQ(est026::RotulosFaixas({30, 60}, ui::LangPortuguese),
              (std::vector<std::string>{"0 a 30", "31 a 60", "acima de 60"}));
    // A first limit of 0 makes a band of a single day, labelled "0" and not as a range.
    EXPECT_EQ(est026::RotulosFaixas({0, 10}, ui::LangEnglish), (std::vector<std::string>{"0", "1 to 10", "over 10"}));
    EXPECT_EQ(est026::RotulosFaixas({5}, ui::LangSpanish), (std::vector<std::string>{"0 a 5", "más de 5"}));
}

QString poppler(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(60000)) << program.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << program.toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString pdfText(const QString& file, int page = 0)
{
    QStringList args{"-layout", "-enc", "UTF-8"};
    // Page numbers start at 1; 0 leaves the range out and reads the whole document.
    if (page > 0) args << "-f" << QString::number(page) << "-l" << QString::number(page);
    return poppler("pdftotext", args << file << "-");
}

int pdfPages(const QString& file)
{
    const auto m = QRegularExpression(R"(Pages:\s+(\d+))").match(poppler("pdfinfo", {file}));
    // -1 when pdfinfo gives no page count, so a comparison with the report's own count fails.
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Where the first word `word` of a page stands, in points from the page's
// left edge: {xMin, xMax}; {-1, -1} when it is not there.
std::pair<double, double> wordAt(const QString& pdf, int page, const QString& word)
{
    // With -bbox, pdftotext lists single words with their boxes, so `word` cannot be a phrase with
    // blanks.
    const QString xml = poppler(
        "pdftotext", {"-bbox", "-enc", "UTF-8", "-f", QString::number(page), "-l", QString::number(page), pdf, "-"});
    static const QRegularExpression w(
        R"re(<word xMin="([0-9.]+)" yMin="[0-9.]+" xMax="([0-9.]+)" yMax="[0-9.]+">([^<]*)</word>)re");
    for (auto it = w.globalMatch(xml); it.hasNext();) {
        const auto m = it.next();
        // The whole word has to match, colon included: "Empresa:" is not found as "Empresa".
        if (m.captured(3) == word) return {m.captured(1).toDouble(), m.captured(2).toDouble()};
    }
    return {-1, -1};
}

// The window's run with the ageing box checked, printed to a file.
TEST(AgeingWindow, PrintsTheAgeingReportWithItsChartPage)
{
    demo();
    ui::MessageScript messages;
    std::vector<std::string> shown;
    // Messages are collected as text, so each run can be checked for having shown none.
    messages.onShow = [&](const ui::ShownMessage& m) { shown.push_back(m.text); };
    TF_REstoqueFisicoValorizadoQuelmar w;
    w.setAttribute(Qt::WA_DontShowOnScreen);
    // Called directly because the window is never shown in this test.
    w.FormShow();
    EXPECT_FALSE(w.ckbFaixasIdade->isChecked()) << "unchecked by default";
    EXPECT_EQ(w.ckbFaixasIdade->focusPolicy(), Qt::ClickFocus) << "not reached by the Tab key";
    EXPECT_EQ(w.ckbFaixasIdade->text(), QStringLiteral("Faixas de idade do estoque"));

    // Unchecked: the valued stock report, no ageing.
    const QString plainPdf = tempPath("estoque.pdf");
    w.ArquivoImpressao = plainPdf.toStdString();
    w.B_Imprime->click();
    // The text after << is evaluated only when the assertion fails, so front() is not called on an
    // empty list.
    ASSERT_TRUE(shown.empty()) << shown.front();
    EXPECT_EQ(w.ppReport_Idade(), nullptr);
    EXPECT_FALSE(w.idade());
    EXPECT_TRUE(pdfText(plainPdf, 1).contains(QStringLiteral("Estoque Físico Valorizado Sintético")));

    w.ckbFaixasIdade->setChecked(true);
    // Three limits, thus four bands: the labels looked for on page 1 and the four series of the
    // chart follow from this line.
    w.FaixasIdade = {30, 90, 365};
    const QString pdf = tempPath("idade.pdf");
    w.ArquivoImpressao = pdf.toStdString();
    w.B_Imprime->click();
    ASSERT_TRUE(shown.empty()) << shown.front();
    ASSERT_TRUE(w.idade());
    ASSERT_NE(w.ppReport_Idade(), nullptr);
    // A reference into the window's current result. The cancelled run at the end of the test drops
    // that result, so `idade` must not be used after it.
    const IdadeEstoque& idade = *w.idade();
    ASSERT_FALSE(idade.linhas.empty());
    const int pages = pdfPages(pdf);
    ASSERT_EQ(pages, w.ppReport_Idade()->pageCount());
    // The chart page comes after at least one page of lines; with a single page the checks on the
    // first and the last page would look at the same text.
    ASSERT_GE(pages, 2);
    EXPECT_TRUE(
        poppler("pdfinfo", {pdf}).contains(QRegularExpression(R"(Page size:\s+84[12](\.\d+)? x 595(\.\d+)? pts)")))
        << "A4 landscape";

    // The landscape page's header and footer keep their right-hand parts to
    // the right margin (842 pt wide, 6.35 mm = 18 pt margins), the labels of
    // the filters to the left one.
    for (int page : {1, pages}) {
        SCOPED_TRACE("page " + std::to_string(page));
        // The right margin stands at 842 - 18 = 824 points, so the title has to end between 818
        // and 830. A word that is not found gives -1 and fails these position checks.
        EXPECT_NEAR(wordAt(pdf, page, "Idade").second, 842 - 18, 6) << "title ends at the right margin";
        EXPECT_NEAR(wordAt(pdf, page, "EST026").second, 842 - 18, 12) << "the code box at the right margin";
        EXPECT_GT(wordAt(pdf, page, QStringLiteral("Página")).first, 700) << "page number on the right";
        EXPECT_GT(wordAt(pdf, page, QStringLiteral("Emissão")).first, 550);
        const double empresa = wordAt(pdf, page, "Empresa:").first;
        EXPECT_GE(empresa, 18);
        EXPECT_LT(empresa, 90) << "the filters' labels stay on the left";
    }

    // The report's own settings, so that the expected numbers are written with the same separators
    // as the printed ones.
    const report::FormatSettings& fs = w.ppReport_Idade()->format;
    const QString first = pdfText(pdf, 1);
    for (const char* t :
         {"Estoque Físico Valorizado por Idade", "Empresa:", "Dias Estoque", "0 a 30", "31 a 90", "91 a 365",
          "acima de 365", "Total", "Caixas", "Peso (kg)", "Valor (R$)", "EST026", "QUILTERA Software"})
        EXPECT_TRUE(first.contains(QString::fromUtf8(t))) << t;

    // The last page: grand totals and the chart, whose bars end at the line
    // totals and sum to the grand total.
    const QString last = pdfText(pdf, pages);
    EXPECT_TRUE(last.contains(QStringLiteral("Total geral")));
    EXPECT_TRUE(last.contains(QStringLiteral("Valor (R$) por linha de produto e idade em dias")));
    // Line totals belong to the pages before; finding one here would mean that the summary did not
    // get a page of its own.
    EXPECT_FALSE(last.contains(QStringLiteral("Total da linha")));
    report::Element& chart = w.ppReport_Idade()->summary[estoque::GraficoIdade];
    const report::Chart& c = chart.as<report::Chart>();
    ASSERT_EQ(c.categories.size(), idade.linhas.size());
    ASSERT_EQ(c.series.size(), 4u);
    double all = 0;
    for (std::size_t i = 0; i < idade.linhas.size(); ++i) {
        double bar = 0;
        // The bands of one line are added across the series, since each series holds one band for
        // all lines.
        for (const auto& s : c.series) bar += s.values[i];
        expectNear(bar, idade.linhas[i].total.valor, "bar of " + idade.linhas[i].descricao);
        all += bar;
        EXPECT_TRUE(last.contains(QString::fromStdString(idade.linhas[i].descricao))) << idade.linhas[i].descricao;
        const QString sum = QString::fromStdString(report::formatNumber(bar, "#,0.000;-#,0.000", fs));
        EXPECT_TRUE(last.contains(sum)) << sum.toStdString();
        // The same total closes the line's group on the pages before.
        EXPECT_TRUE(pdfText(pdf).contains(sum)) << sum.toStdString();
    }
    // Sums over the chart's data must also reach the grand total, which would expose a product
    // line left out of the chart.
    expectNear(all, idade.total.valor, "bars against the grand total");
    EXPECT_TRUE(last.contains(QString::fromStdString(report::formatNumber(idade.total.valor, "#,0.000;-#,0.000", fs))));

    // The run's workbook: the sheet "Idade" alone (the report statement's
    // rows are not read in an ageing run), agreeing with the run's PDF.
    const QString book = tempPath("idade-janela.xlsx");
    w.GravaPlanilha(book.toStdString());
    // No plain sums here: the expectation comes from the window's result, so this checks that the
    // workbook matches the run it belongs to.
    const QJsonObject found = checkSheet(book, expectedSheet(idade, nullptr), pdf);
    EXPECT_EQ(found.value("details").toInt(-1), static_cast<int>(idade.produtos()));

    // A later run stopped at its statement leaves no earlier result for a
    // workbook to take as its own.
    const QString cancelledPdf = tempPath("idade-cancelada.pdf");
    w.ArquivoImpressao = cancelledPdf.toStdString();
    // Cancels the run from inside, at the step that announces the statement. The comparison
    // depends on the exact step text; if that changes, nothing is cancelled and the checks below
    // fail.
    ui::setProgressObserver([&w](const std::string& step) {
        if (step == "Consultando o estoque…" && w.ProgressoDaExecucao()) w.ProgressoDaExecucao()->cancel();
    });
    w.B_Imprime->click();
    // The observer holds a reference to w and is global, so it is taken off before the window goes
    // out of scope.
    ui::setProgressObserver(nullptr);
    EXPECT_TRUE(shown.empty()); // the silent abort
    EXPECT_FALSE(QFile::exists(cancelledPdf));
    EXPECT_FALSE(w.idade());
    const QString stale = tempPath("idade-cancelada.xlsx");
    // The workbook call has to refuse outright when there is no result, and leave no file behind.
    EXPECT_THROW(w.GravaPlanilha(stale.toStdString()), std::logic_error);
    EXPECT_FALSE(QFile::exists(stale));
}

// est026-report --ageing on the demo file: the same report as the window's
// value, a refused band list exits 2 before anything is written.
TEST(AgeingTool, AgeingRunAndRefusedBandLists)
{
    demo();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removed so that a value inherited from the developer's shell does not reach the tool.
    env.remove("EST026_SETTINGS");
    env.insert("EST026_SERVER_NAME", QString::fromStdString(demo().path));
    env.insert("EST026_USER_NAME", QString::fromStdString(demo().user));
    env.insert("EST026_PASSWORD", QString::fromStdString(demo().password));
    env.insert("EST026_ROLE_PASSWORD", QString::fromStdString(demo().rolePassword));
    env.insert("EST026_DEFAULT_COMPANY", "1");
    // Qt's offscreen platform lets the tool run on a machine without a display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // Starts a fresh process per call and returns its exit code; either output may be left out by
    // passing null.
    auto tool = [&](const QStringList& args, QString* out = nullptr, QString* err = nullptr) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(EST026_REPORT_TOOL), args);
        EXPECT_TRUE(p.waitForFinished(240000));
        if (out) *out = QString::fromUtf8(p.readAllStandardOutput());
        if (err) *err = QString::fromUtf8(p.readAllStandardError());
        return p.exitCode();
    };
    struct Refused {
        QStringList args;
        // A fragment of the expected error text, enough to tell which rule refused the arguments.
        const char* says;
    };
    // tempPath has removed any older file, so the absence checks in the loop show that the refusal
    // came before any output.
    const QString pdf = tempPath("tool-idade.pdf");
    // Besides bad lists, two combinations are refused: bands without --ageing, and --xlsx with it.
    // The accepted run below uses --workbook instead.
    const Refused refused[] = {
        {{"--ageing", "--age-bands", "30,30"}, "must increase"},
        {{"--ageing", "--age-bands", "90,30"}, "must increase"},
        {{"--ageing", "--age-bands", "30,x"}, "not a whole number"},
        {{"--ageing", "--age-bands", ""}, "--age-bands: an empty value"},
        {{"--age-bands", "30"}, "needs --ageing"},
        {{"--ageing", "--xlsx", tempPath("x.xlsx")}, "--ageing"},
    };
    for (const Refused& r : refused) {
        QString err;
        EXPECT_EQ(tool(QStringList{"--pdf", pdf} + r.args, nullptr, &err), 2) << r.args.join(' ').toStdString();
        EXPECT_TRUE(err.contains(QString::fromUtf8(r.says))) << err.toStdString();
        EXPECT_FALSE(QFile::exists(pdf));
    }

    QString out, err;
    const QString book = tempPath("tool-idade.xlsx");
    ASSERT_EQ(tool({"--pdf", pdf, "--workbook", book, "--warehouse", "0", "--ageing", "--age-bands", "15,45",
                    "--summary", "json"},
                   &out, &err),
              0)
        << err.toStdString();
    // The expected result is computed in this process with the default filter and the same two
    // limits as on the command line, from the demo that the tool was pointed to.
    const IdadeEstoque idade = est026::ConsultaIdade(
        "Data_Base", Case{.what = "defaults", .limites = {15, 45}}.filtro(), {15, 45}, [] { return db::localNow(); });
    // Three decimals, a point and no thousands separator, as in 1234567.891, since the number is
    // looked up in JSON text.
    const QString plain = QString::fromStdString(text::formatFixed(idade.total.valor, 3, text::Separators{".", ""}));
    EXPECT_TRUE(out.contains("\"value\": " + plain)) << out.toStdString() << " / " << plain.toStdString();
    EXPECT_TRUE(out.contains("\"detail_lines\": " + QString::number(idade.produtos()))) << out.toStdString();
    const QString text = pdfText(pdf);
    // The limits 15 and 45 give these three labels; the window's default bands would give others,
    // so the option has really been applied.
    for (const char* t : {"0 a 15", "16 a 45", "acima de 45", "Total geral"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(t))) << t;
    // --workbook with --ageing: the sheet "Idade" of the same run.
    const QJsonObject found = checkSheet(book, expectedSheet(idade, nullptr), pdf);
    // Two limits, three bands, three series.
    EXPECT_EQ(found.value("series").toInt(-1), 3);
}

} // namespace
