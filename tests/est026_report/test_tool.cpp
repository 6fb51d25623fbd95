// est026-report as a scheduled job would run it: a separate process on the
// demo ERP database file of this test, its settings in its environment; the
// runs that do not depend on the engine also on a demo plant of the test
// PostgreSQL server (skipped without one).
#include "demo_database.h"
#include "fixture.h" // the ERP on the test server (tests/erp_pg)
#include "out_folder.h"
#include "reports/U_REstoqueFisicoValorizadoQuelmar.h"
#include "tests/est026_report/tool_demo.h"
#include "ui/messages.h"

#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <clocale>
#include <functional>
#include <memory>

namespace {

QTemporaryDir& folder() { return testsupport::outFolder(EST026_REPORT_TMP); }
QString outPath(const QString& name) { return testsupport::freshOutPath(EST026_REPORT_TMP, name); }

enum class Engine { SQLite, PostgreSQL };

std::string engineName(const ::testing::TestParamInfo<Engine>& info)
{
    return info.param == Engine::SQLite ? "SQLite" : "PostgreSQL";
}

// The demo plant of the test server, made once for the program and dropped
// at its end; null without a server.
struct ServerPlant {
    pgtest::Database database{1500};
    // One that a SET ROLE text takes bare, as the ERP's are.
    std::string rolePassword = pgtest::randomText(1, "ABCDEFGHIJKLMNOPQRSTUVWXYZ") +
        pgtest::randomText(28, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
};

ServerPlant* serverPlant()
{
    static std::unique_ptr<ServerPlant> plant = []() -> std::unique_ptr<ServerPlant> {
        if (!pgtest::adminUri() || !*pgtest::adminUri()) return nullptr;
        auto p = std::make_unique<ServerPlant>();
        p->database.options().rolePassword = p->rolePassword;
        // Made as est026-erp makes it: in the C locale of a program that
        // sets none (this one is a Qt program, which takes the user's).
        const std::string numeric = std::setlocale(LC_NUMERIC, nullptr);
        std::setlocale(LC_NUMERIC, "C");
        try {
            p->database.create();
        } catch (...) {
            std::setlocale(LC_NUMERIC, numeric.c_str());
            throw;
        }
        std::setlocale(LC_NUMERIC, numeric.c_str());
        return p;
    }();
    return plant.get();
}

// Where a run's database is and the settings that reach it.
struct Plant {
    Engine engine = Engine::SQLite;
    std::string database, user, password, rolePassword;
    std::vector<std::string> secrets() const { return {password, rolePassword}; }
};

Plant plantOf(Engine engine)
{
    Plant p;
    p.engine = engine;
    if (engine == Engine::SQLite) {
        const auto& d = demo();
        p.database = d.path;
        p.user = d.user;
        p.password = d.password;
        p.rolePassword = d.rolePassword;
    } else {
        const pgtest::Database& d = serverPlant()->database;
        const pgtest::Server s = pgtest::server();
        p.database = "postgresql:///" + d.name() + "?host=" + s.host + "&port=" + s.port;
        p.user = d.user();
        p.password = d.password();
        p.rolePassword = serverPlant()->rolePassword;
    }
    return p;
}

// The first column of the first row of a statement run straight on the
// plant's database (sqlite3 on the file's flattened tables, libpq on the
// server's), not through the database layer.
std::string plainScalar(const Plant& p, const std::string& sqliteText, const std::string& pgText)
{
    if (p.engine == Engine::PostgreSQL) return serverPlant()->database.admin()->text(pgText).value_or("");
    sqlite3* db = nullptr;
    std::string out;
    if (sqlite3_open_v2(p.database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sqliteText.c_str(), -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0))
            out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        else
            ADD_FAILURE() << sqlite3_errmsg(db) << " in: " << sqliteText;
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
}

// Runs a statement straight on the plant's database, as plainScalar does.
void plainExec(const Plant& p, const std::string& sqliteText, const std::string& pgText)
{
    if (p.engine == Engine::PostgreSQL) {
        const std::string e = serverPlant()->database.admin()->exec(pgText);
        EXPECT_TRUE(e.empty()) << e << " in: " << pgText;
        return;
    }
    sqlite3* db = nullptr;
    char* error = nullptr;
    if (sqlite3_open_v2(p.database.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
        sqlite3_exec(db, sqliteText.c_str(), nullptr, nullptr, &error) != SQLITE_OK)
        ADD_FAILURE() << (error ? error : sqlite3_errmsg(db)) << " in: " << sqliteText;
    sqlite3_free(error);
    sqlite3_close(db);
}

struct ToolRun {
    int code = -1;
    QString out, err;
};

// The environment of a run: the plant's settings, offscreen.  `change` may
// alter it.
QProcessEnvironment environment(const Plant& p)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("EST026_SETTINGS");
    env.insert("EST026_SERVER_NAME", QString::fromStdString(p.database));
    env.insert("EST026_USER_NAME", QString::fromStdString(p.user));
    env.insert("EST026_PASSWORD", QString::fromStdString(p.password));
    env.insert("EST026_ROLE_PASSWORD", QString::fromStdString(p.rolePassword));
    env.insert("EST026_DEFAULT_COMPANY", "1");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    return env;
}

ToolRun run(const QStringList& args, const QProcessEnvironment& env, const std::vector<std::string>& secrets)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(EST026_REPORT_TOOL), args);
    ToolRun r;
    if (!p.waitForFinished(240000) || p.exitStatus() != QProcess::NormalExit) {
        ADD_FAILURE() << "est026-report did not finish";
        return r;
    }
    r.code = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    // No secret ever reaches the output.
    for (const std::string& secret : secrets) {
        EXPECT_FALSE(r.out.contains(QString::fromStdString(secret)));
        EXPECT_FALSE(r.err.contains(QString::fromStdString(secret)));
    }
    return r;
}

ToolRun tool(const QStringList& args, Engine engine = Engine::SQLite)
{
    const Plant p = plantOf(engine);
    return run(args, environment(p), p.secrets());
}

QString pdfText(const QString& file)
{
    QProcess p;
    p.start("pdftotext", {"-layout", "-enc", "UTF-8", file, "-"});
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0);
    return QString::fromUtf8(p.readAllStandardOutput());
}

int pdfPages(const QString& file)
{
    QProcess p;
    p.start("pdfinfo", {file});
    p.waitForFinished(60000);
    const auto m = QRegularExpression(R"(Pages:\s+(\d+))").match(QString::fromUtf8(p.readAllStandardOutput()));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Folders' files other than the ones named (what a failed run left behind).
QStringList leftovers()
{
    QStringList out = QDir(folder().path()).entryList(QDir::Files | QDir::Hidden);
    out.removeAll("old.pdf");
    return out;
}

// The summary of a run with --summary json (an empty object when the output
// is not one JSON object).
QJsonObject jsonSummary(const ToolRun& r)
{
    QJsonParseError error;
    const QJsonDocument d = QJsonDocument::fromJson(r.out.toUtf8(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << r.out.toStdString();
    EXPECT_TRUE(d.isObject()) << r.out.toStdString();
    return d.object();
}

// A test that runs on either engine; the server's is skipped without one.
class ToolOnEngine : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override
    {
        if (GetParam() == Engine::PostgreSQL && !serverPlant())
            GTEST_SKIP() << "no PostgreSQL instance: start one with eval \"$(bash scripts/pg-instance.sh start)\"";
    }
    Plant plant() const { return plantOf(GetParam()); }
};

} // namespace

TEST(Est026Report, BadOptionsExit2WithTheUsage)
{
    const QStringList pdf{"--pdf", outPath("bad.pdf")};
    const std::vector<std::pair<QStringList, const char*>> cases = {
        {{}, "--pdf FILE is required"},
        {{"--pdf"}, "--pdf needs a value"},
        {pdf + QStringList{"--chamber", "abc"}, "--chamber: not a whole number"},
        {pdf + QStringList{"--company", "-3"}, "--company: not a whole number"},
        {pdf + QStringList{"--classes", "tendal,carne"}, "unknown class \"carne\""},
        {pdf + QStringList{"--period", "2026-01-01"}, "--period needs two values"},
        {pdf + QStringList{"--base-date", "2026-02-30"}, "not a valid date"},
        {pdf + QStringList{"--days", "1,x"}, "--days: two whole numbers"},
        {pdf + QStringList{"--language", "7"}, "--language"},
        {pdf + QStringList{"--landscape"}, "unknown option --landscape"},
        // Chamber and contract: a code, 0 or -1, nothing below.
        {pdf + QStringList{"--chamber", "-2"}, "--chamber: a code, 0 (every one) or -1 (none): -2"},
        {pdf + QStringList{"--contract", "-17"}, "--contract: a code, 0 (every one) or -1 (none): -17"},
        // Dates from 1900 on.
        {pdf + QStringList{"--base-date", "1899-12-31"}, "--base-date: a year from 1900 on: 1899-12-31"},
        {pdf + QStringList{"--period", "1850-01-01,2026-01-01"}, "--period: a year from 1900 on: 1850-01-01"},
        {pdf + QStringList{"--period", "2026-01-01,0001-01-01"}, "--period: a year from 1900 on: 0001-01-01"},
        // An empty database name names none.
        {pdf + QStringList{"--database", ""}, "--database: an empty value"},
        {pdf + QStringList{"--include-blocked", "--exclude-blocked"}, "exclude each other"},
        {pdf + QStringList{"--summary", "xml"}, "--summary: text or json"},
        {{"--workbook"}, "--workbook needs a value"},
        {{"--workbook", ""}, "--workbook: an empty value"},
        // An empty value never widens the report (an empty shell variable
        // is not "every line", "every SIF number" or "every movement").
        {pdf + QStringList{"--line", ""}, "--line: an empty value"},
        {pdf + QStringList{"--sif", ""}, "--sif: an empty value"},
        {pdf + QStringList{"--sif", "226", "--sif", " "}, "--sif: an empty value"},
        {pdf + QStringList{"--movement", ""}, "--movement: an empty value"},
        {pdf + QStringList{"--company", ""}, "--company: an empty value"},
        {pdf + QStringList{"--warehouse", ""}, "--warehouse: an empty value"},
        {pdf + QStringList{"--chamber", ""}, "--chamber: an empty value"},
        {pdf + QStringList{"--contract", ""}, "--contract: an empty value"},
        {pdf + QStringList{"--conservation", ""}, "--conservation: an empty value"},
        {pdf + QStringList{"--product", ""}, "--product: an empty value"},
        {pdf + QStringList{"--mix", ""}, "--mix: an empty value"},
        {pdf + QStringList{"--classes", ""}, "--classes: an empty value"},
        {pdf + QStringList{"--line", "--sif", "226"}, "--line needs a value"},
        {pdf + QStringList{"--line", "1a"}, "--line: a product line's code (digits, at most 10): 1a"},
        {pdf + QStringList{"--movement", "TR\nEX"}, "--movement: one value, without line breaks"},
        // The ageing report has no supplier rows: never a silent synthetic one.
        {pdf + QStringList{"--analytic", "--ageing"}, "--analytic and --ageing exclude each other"},
        {pdf + QStringList{"--filters", "/nonexistent/est026.conf"}, "--filters: no such file"},
    };
    for (const auto& [args, message] : cases) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const ToolRun r = tool(args);
        EXPECT_EQ(r.code, 2);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(message))) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("usage: est026-report")) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
    EXPECT_FALSE(QFileInfo::exists(outPath("bad.pdf")));
}

// A refused or unknown code, a check or a warning of the window: the
// window's message (or the code refused) on stderr, exit 3 (4 for an
// error), nothing on stdout, the earlier file as it was and nothing else in
// its folder.
TEST_P(ToolOnEngine, StopAndErrorLeaveTheEarlierFileAndNothingElse)
{
    const Plant p = plant();
    const QString pdf = QDir(folder().path()).filePath("old.pdf");
    {
        QFile f(pdf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the report of yesterday");
    }
    // A warehouse of another company than company 1.
    const QString otherWarehouse = QString::fromStdString(plainScalar(
        p, "SELECT MIN(CODIGO_ALMOXARIFADO) FROM NORVA_MAT__ALMOXARIFADO WHERE CODIGO_EMPRESA <> 1",
        "SELECT MIN(\"CODIGO_ALMOXARIFADO\") FROM \"NORVA_MAT\".\"ALMOXARIFADO\" WHERE \"CODIGO_EMPRESA\" <> 1"));
    ASSERT_FALSE(otherWarehouse.isEmpty());
    struct Case {
        QStringList args;
        int code;
        const char* message;
    };
    const Case cases[] = {
        // A check of the run: the message box on stderr, exit 3.
        {{"--days", "10,5"},
         3,
         "ATENÇÃO! A quantidade de Dias Estoque Final não pode ser menor que a quantidade de Dias Estoque "
         "Inicial. Por favor verifique."},
        {{"--period", "2026-12-10,2026-12-01"}, 3, "Período inválido!"},
        // A line code with no line: the error window's wording, exit 4.
        {{"--line", "99999"}, 4, "Linha de Produto não cadastrada: 99999"},
        // Codes the leave validation refuses with a message of its own: the
        // window would go on with the filter dropped (every product) or
        // with no box at all.
        {{"--product", "99999"}, 3, "Produto não encontrado para esta linha ou não cadastrado no sistema!"},
        {{"--company", "1", "--warehouse", otherWarehouse}, 3, "Almoxarifado não localizado!"},
        {{"--warehouse", "99999"}, 3, "Almoxarifado não localizado!"},
        // Company 3's default warehouse belongs to company 1: refused, and
        // no warehouse typed to replace it.
        {{"--company", "3"}, 3, "Almoxarifado não localizado!"},
        {{"--mix", "9999"}, 3, "Mix de Produto não encontrado ou não cadastrado no sistema!"},
        // Codes it finds no name for, silently (an empty description).
        {{"--company", "9"}, 3, "est026-report: --company 9: no such code"},
        {{"--chamber", "99999"}, 3, "est026-report: --chamber 99999: no such code"},
        {{"--contract", "99999999"}, 3, "est026-report: --contract 99999999: no such code"},
        {{"--conservation", "99"}, 3, "est026-report: --conservation 99: no such code"},
        // A warning the run shows and goes on after: a SIF line refused.
        {{"--sif", "12x", "--sif", "3"}, 3, "Campo Inválido: 12x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const ToolRun r = run(QStringList{"--pdf", pdf} + c.args, environment(p), p.secrets());
        EXPECT_EQ(r.code, c.code) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
        // The message and nothing else.
        EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        QFile f(pdf);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("the report of yesterday"));
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();
    }
    // The same codes known to the plant are taken (the refusals above are
    // not a refusal of every code).
    const QString warehouse = QString::fromStdString(plainScalar(
        p, "SELECT MIN(CODIGO_ALMOXARIFADO) FROM NORVA_MAT__ALMOXARIFADO WHERE CODIGO_EMPRESA = 1",
        "SELECT MIN(\"CODIGO_ALMOXARIFADO\") FROM \"NORVA_MAT\".\"ALMOXARIFADO\" WHERE \"CODIGO_EMPRESA\" = 1"));
    const QString chamber =
        QString::fromStdString(plainScalar(p, "SELECT MIN(CODIGO_CAMARA) FROM NORVA_MAT__CAMARA",
                                           "SELECT MIN(\"CODIGO_CAMARA\") FROM \"NORVA_MAT\".\"CAMARA\""));
    const QString warehouseOf3 = QString::fromStdString(plainScalar(
        p, "SELECT MIN(CODIGO_ALMOXARIFADO) FROM NORVA_MAT__ALMOXARIFADO WHERE CODIGO_EMPRESA = 3",
        "SELECT MIN(\"CODIGO_ALMOXARIFADO\") FROM \"NORVA_MAT\".\"ALMOXARIFADO\" WHERE \"CODIGO_EMPRESA\" = 3"));
    const std::vector<QStringList> taken = {
        {"--company", "1", "--warehouse", warehouse, "--chamber", chamber},
        // The refused default warehouse of company 3 replaced by one of its own.
        {"--company", "3", "--warehouse", warehouseOf3},
    };
    for (const QStringList& args : taken) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const ToolRun r = run(QStringList{"--pdf", pdf, "--summary", "json"} + args, environment(p), p.secrets());
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_EQ(jsonSummary(r).value("file").toString(), QFileInfo(pdf).absoluteFilePath());
        EXPECT_TRUE(QFile::remove(pdf));
    }
}

// A production period takes in the whole of its final day: a period of one
// day gives the boxes in stock produced on that day, counted straight on the
// database; the header shows the dates as typed.
TEST_P(ToolOnEngine, PeriodTakesInItsFinalDay)
{
    const Plant p = plant();
    // The day with the most boxes in stock, and their number.
    const std::string stock =
        " FROM NORVA_PCP__LOTE_ENTRADA L JOIN NORVA_VEN__PRODUTO P ON P.SEQUENCIAL_PRODUTO = L.SEQUENCIAL_PRODUTO"
        " WHERE L.TIPO = 'E' AND L.EXPEDIDO = 0 AND L.CANCELADO = 0 AND L.BLOQUEADO = 0"
        " AND P.TIPO_CLASSIFICACAO IN ('CCO', 'CSO', 'MIU', 'SUB')";
    const std::string pgStock =
        " FROM \"NORVA_PCP\".\"LOTE_ENTRADA\" L JOIN \"NORVA_VEN\".\"PRODUTO\" P"
        " ON P.\"SEQUENCIAL_PRODUTO\" = L.\"SEQUENCIAL_PRODUTO\""
        " WHERE L.\"TIPO\" = 'E' AND L.\"EXPEDIDO\" = 0 AND L.\"CANCELADO\" = 0 AND L.\"BLOQUEADO\" = 0"
        " AND P.\"TIPO_CLASSIFICACAO\" IN ('CCO', 'CSO', 'MIU', 'SUB')";
    const std::string dayNumber = plainScalar(
        p, "SELECT CAST(L.DATA_PRODUCAO AS INTEGER)" + stock + " GROUP BY 1 ORDER BY COUNT(*) DESC, 1 LIMIT 1",
        "SELECT L.\"DATA_PRODUCAO\"::date - DATE '1899-12-30'" + pgStock +
            " GROUP BY 1 ORDER BY COUNT(*) DESC, 1 LIMIT 1");
    ASSERT_FALSE(dayNumber.empty());
    const QDate day = QDate(1899, 12, 30).addDays(QString::fromStdString(dayNumber).toLongLong());
    const std::string iso = day.toString(Qt::ISODate).toStdString();
    const int boxes =
        QString::fromStdString(
            plainScalar(p, "SELECT COUNT(*)" + stock + " AND CAST(L.DATA_PRODUCAO AS INTEGER) = " + dayNumber,
                        "SELECT COUNT(*)" + pgStock + " AND L.\"DATA_PRODUCAO\"::date = DATE '" + iso + "'"))
            .toInt();
    ASSERT_GT(boxes, 0);
    // Boxes of that day that were produced after its first second.
    const QString pdf = outPath("period.pdf");
    const QString period = day.toString(Qt::ISODate) + "," + day.toString(Qt::ISODate);
    const ToolRun r = run({"--pdf", pdf, "--company", "0", "--warehouse", "0", "--period", period, "--summary", "json"},
                          environment(p), p.secrets());
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(jsonSummary(r).value("boxes").toInt(-1), boxes) << iso;
    const QString typed = day.toString("dd/MM/yyyy");
    EXPECT_TRUE(pdfText(pdf).simplified().contains(typed + " a " + typed)) << pdfText(pdf).toStdString();
}

// The base date checks the blocked-production box, as in the window.
TEST_P(ToolOnEngine, BaseDateListsBlockedProductionAsTheWindowDoes)
{
    const Plant p = plant();
    // Every label that went out has its exit date (else the base-date stock
    // cannot be built).
    plainExec(
        p,
        "UPDATE NORVA_PCP__LOTE_ENTRADA SET DATA_MOVIMENTACAO_SAIDA = DATA_PRODUCAO + 1"
        " WHERE EXPEDIDO + CANCELADO > 0 AND DATA_MOVIMENTACAO_SAIDA IS NULL",
        "UPDATE \"NORVA_PCP\".\"LOTE_ENTRADA\" SET \"DATA_MOVIMENTACAO_SAIDA\" = \"DATA_PRODUCAO\" + interval '1 day'"
        " WHERE \"EXPEDIDO\" + \"CANCELADO\" > 0 AND \"DATA_MOVIMENTACAO_SAIDA\" IS NULL");
    const std::string today = plainScalar(p, "SELECT date('now', 'localtime')", "SELECT current_date::text");
    ASSERT_FALSE(today.empty());
    auto boxes = [&](const QStringList& extra) {
        const ToolRun r =
            run(QStringList{"--pdf", outPath("base.pdf"), "--company", "0", "--warehouse", "0", "--base-date",
                            QString::fromStdString(today) + "T23:00", "--summary", "json"} +
                    extra,
                environment(p), p.secrets());
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        return jsonSummary(r).value("boxes").toInt(-1);
    };
    const int plain = boxes({}), included = boxes({"--include-blocked"}), excluded = boxes({"--exclude-blocked"});
    EXPECT_EQ(plain, included);
    // The plant has blocked boxes in stock: leaving them out lists fewer.
    EXPECT_LT(excluded, plain);
    EXPECT_GT(excluded, 0);
}

// The report's workbook (--workbook) beside the PDF of the same run, for a
// table of filter sets: laid out as the checker expects (formats, SUBTOTAL
// formulas, outline, frozen and repeated titles, filter, print setup, widths)
// and, recalculated by LibreOffice, every line total and the grand totals
// equal to the PDF's.
TEST_P(ToolOnEngine, ReportWorkbookAgreesWithThePdf)
{
    const Plant p = plant();
    // Base-date stock needs every label that went out to have its exit date.
    plainExec(
        p,
        "UPDATE NORVA_PCP__LOTE_ENTRADA SET DATA_MOVIMENTACAO_SAIDA = DATA_PRODUCAO + 1"
        " WHERE EXPEDIDO + CANCELADO > 0 AND DATA_MOVIMENTACAO_SAIDA IS NULL",
        "UPDATE \"NORVA_PCP\".\"LOTE_ENTRADA\" SET \"DATA_MOVIMENTACAO_SAIDA\" = \"DATA_PRODUCAO\" + interval '1 day'"
        " WHERE \"EXPEDIDO\" + \"CANCELADO\" > 0 AND \"DATA_MOVIMENTACAO_SAIDA\" IS NULL");
    // The line with the most boxes in stock in company 1.
    const QString line = QString::fromStdString(plainScalar(
        p,
        "SELECT LI.CODIGO_LINHA FROM NORVA_PCP__LOTE_ENTRADA L"
        " JOIN NORVA_VEN__PRODUTO P ON P.SEQUENCIAL_PRODUTO = L.SEQUENCIAL_PRODUTO"
        " JOIN NORVA_VEN__LINHA LI ON LI.SEQUENCIAL_LINHA = P.SEQUENCIAL_LINHA"
        " JOIN NORVA_MAT__ALMOXARIFADO A ON A.CODIGO_ALMOXARIFADO = L.CODIGO_ALMOXARIFADO"
        " WHERE L.TIPO = 'E' AND L.EXPEDIDO = 0 AND L.CANCELADO = 0 AND L.BLOQUEADO = 0 AND A.CODIGO_EMPRESA = 1"
        " GROUP BY LI.CODIGO_LINHA ORDER BY COUNT(*) DESC, 1 LIMIT 1",
        "SELECT LI.\"CODIGO_LINHA\" FROM \"NORVA_PCP\".\"LOTE_ENTRADA\" L"
        " JOIN \"NORVA_VEN\".\"PRODUTO\" P ON P.\"SEQUENCIAL_PRODUTO\" = L.\"SEQUENCIAL_PRODUTO\""
        " JOIN \"NORVA_VEN\".\"LINHA\" LI ON LI.\"SEQUENCIAL_LINHA\" = P.\"SEQUENCIAL_LINHA\""
        " JOIN \"NORVA_MAT\".\"ALMOXARIFADO\" A ON A.\"CODIGO_ALMOXARIFADO\" = L.\"CODIGO_ALMOXARIFADO\""
        " WHERE L.\"TIPO\" = 'E' AND L.\"EXPEDIDO\" = 0 AND L.\"CANCELADO\" = 0 AND L.\"BLOQUEADO\" = 0"
        " AND A.\"CODIGO_EMPRESA\" = 1 GROUP BY 1 ORDER BY COUNT(*) DESC, 1 LIMIT 1"));
    ASSERT_FALSE(line.isEmpty());
    const QString today =
        QString::fromStdString(plainScalar(p, "SELECT date('now', 'localtime')", "SELECT current_date::text"));
    struct Case {
        const char* name;
        QStringList args;
        bool analytic;
        QStringList echoes; // header texts the sheet must show
    };
    const Case cases[] = {
        {"defaults",
         {},
         false,
         {"Linha: 0 - <Todas>", "SIF: <Todos>", "Listar Somente Caixas em Câmaras Disponíveis para Venda: Não",
          "Listar Caixas com produção \"Bloqueada\": Não", "Dias Estoque 0 à 9999"}},
        {"analytic",
         {"--analytic", "--available-only"},
         true,
         {"Listar Somente Caixas em Câmaras Disponíveis para Venda: Sim"}},
        {"line", {"--warehouse", "0", "--line", line, "--days", "0,9000"}, false, {"Dias Estoque 0 à 9000"}},
        {"base date",
         {"--company", "0", "--warehouse", "0", "--base-date", today + "T23:00"},
         false,
         {"Listar Caixas com produção \"Bloqueada\": Sim"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString pdf = outPath("book.pdf"), book = outPath("book.xlsx");
        const ToolRun r = run(QStringList{"--pdf", pdf, "--workbook", book, "--summary", "json"} + c.args,
                              environment(p), p.secrets());
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        const QJsonObject summary = jsonSummary(r);
        EXPECT_EQ(summary.value("report_workbook").toString(), QFileInfo(book).absoluteFilePath());
        EXPECT_TRUE(summary.value("workbook").isNull());
        QStringList args{EST026_WORKBOOK_CHECKER, "--xlsx", book, "--pdf", pdf, "--recalc", EST026_WORKBOOK_RECALC};
        if (c.analytic) args << "--analytic";
        for (const QString& e : c.echoes) args << "--echo" << e;
        QProcess checker;
        checker.start(EST026_PYTHON, args);
        ASSERT_TRUE(checker.waitForFinished(300000));
        const QString err = QString::fromUtf8(checker.readAllStandardError());
        EXPECT_EQ(checker.exitCode(), 0) << err.toStdString();
        const QJsonObject found = QJsonDocument::fromJson(checker.readAllStandardOutput()).object();
        EXPECT_EQ(found.value("details").toInt(-1), summary.value("detail_lines").toInt(-2));
        EXPECT_GT(found.value("lines").toInt(), 0);
        if (c.name == std::string("line")) { EXPECT_EQ(found.value("lines").toInt(), 1); }
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, ToolOnEngine, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), engineName);

// A database file that does not exist: an error naming it, and nothing made
// (no database, no settings, no folder), whatever the settings.
TEST(Est026Report, MissingDatabaseIsAnErrorAndNothingIsCreated)
{
    QTemporaryDir dir(QStringLiteral(EST026_REPORT_TMP) + "-missing-XXXXXX");
    const QString given = dir.filePath("given.ini");
    {
        QFile f(given);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("USER NAME=NORVA_APP\nPASSWORD=Pw1234567890abc\nROLE PASSWORD=ROLE1234\n");
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    const Plant p = plantOf(Engine::SQLite);
    struct Case {
        const char* name;
        QString database;
        std::function<void(QProcessEnvironment&)> settings;
    };
    const Case cases[] = {
        {"settings in the environment", dir.filePath("erp.db"), [](QProcessEnvironment&) {}},
        {"no settings at all", dir.filePath("erp.db"),
         [](QProcessEnvironment& e) {
             for (const QString& k : e.keys())
                 if (k.startsWith("EST026_")) e.remove(k);
         }},
        {"a settings file", dir.filePath("typo/erp.db"),
         [&](QProcessEnvironment& e) {
             for (const QString& k : e.keys())
                 if (k.startsWith("EST026_")) e.remove(k);
             e.insert("EST026_SETTINGS", given);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QProcessEnvironment env = environment(p);
        c.settings(env);
        const QString pdf = dir.filePath("out.pdf");
        const ToolRun r = run({"--database", c.database, "--pdf", pdf}, env, p.secrets());
        EXPECT_EQ(r.code, 1) << r.err.toStdString();
        EXPECT_EQ(r.err.toStdString(), "est026-report: database not found: " + c.database.toStdString() + "\n");
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{"given.ini"});
    }
}

// A settings file that gives no settings is named in the error; no demo
// settings are written beside the database in its place.
TEST(Est026Report, SettingsFileThatGivesNoSettingsIsAnError)
{
    QTemporaryDir dir(QStringLiteral(EST026_REPORT_TMP) + "-settings-XXXXXX");
    const Plant p = plantOf(Engine::SQLite);
    const QString dbFolder = QFileInfo(QString::fromStdString(p.database)).absolutePath();
    const QStringList before = QDir(dbFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    struct Case {
        const char* name;
        QByteArray text; // null: no such file
        const char* message;
    };
    const Case cases[] = {
        {"empty", "", "names no user and password"},
        {"not settings", QByteArray("\x00\x01\xff\xfe binary\n", 12), "not UTF-8 text"},
        {"no password", "USER NAME=NORVA_APP\n", "names no user and password"},
        {"missing", QByteArray(), "cannot be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.filePath("est026.ini");
        QFile::remove(file);
        if (!c.text.isNull()) {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.text);
            f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
        QProcessEnvironment env = environment(p);
        for (const QString& k : env.keys())
            if (k.startsWith("EST026_")) env.remove(k);
        env.insert("EST026_SETTINGS", file);
        const ToolRun r =
            run({"--database", QString::fromStdString(p.database), "--pdf", dir.filePath("out.pdf")}, env, p.secrets());
        EXPECT_EQ(r.code, 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(file)) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("out.pdf")));
        EXPECT_EQ(QDir(dbFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
    }
}

TEST(Est026Report, HelpPrintsTheUsageOnStdout)
{
    const ToolRun r = tool({"--help"});
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(r.out.startsWith("usage: est026-report")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("--summary text|json"));
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
}

// Whatever the environment names for a display, the tool runs offscreen: a
// DISPLAY without a server, no runtime folder; and nothing but the report's
// own lines comes out.
TEST(Est026Report, RunsOffscreenWithoutStartUpNoise)
{
    const Plant p = plantOf(Engine::SQLite);
    QProcessEnvironment env = environment(p);
    env.insert("DISPLAY", ":97");
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.remove("WAYLAND_DISPLAY");
    env.remove("XDG_RUNTIME_DIR");
    const QString pdf = outPath("offscreen.pdf");
    const ToolRun r = run({"--pdf", pdf}, env, p.secrets());
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith("file: " + QFileInfo(pdf).absoluteFilePath() + "\n")) << r.out.toStdString();
    EXPECT_GT(pdfPages(pdf), 0);
}

// The summary as one JSON object of plain numbers, the same numbers as the
// text summary; names quoted as JSON quotes them.  A workbook alone prints
// no "file" line.
TEST(Est026Report, SummaryAsJsonAndWithoutAPdf)
{
    const QString pdf = outPath("a \"quoted\" \\ name\t.pdf");
    const ToolRun text = tool({"--pdf", outPath("text.pdf"), "--analytic"});
    ASSERT_EQ(text.code, 0) << text.err.toStdString();
    const ToolRun json = tool({"--pdf", pdf, "--analytic", "--summary", "json"});
    ASSERT_EQ(json.code, 0) << json.err.toStdString();
    EXPECT_EQ(json.out.count('\n'), 1) << json.out.toStdString();
    const QJsonObject o = jsonSummary(json);
    EXPECT_EQ(o.value("file").toString(), QFileInfo(pdf).absoluteFilePath());
    EXPECT_TRUE(o.value("workbook").isNull());
    EXPECT_EQ(o.value("pages").toInt(-1), pdfPages(pdf));
    // Plain numbers: digits and a point, three decimals for weight and value.
    for (const char* key : {"weight", "value"})
        EXPECT_TRUE(json.out.contains(QRegularExpression(QString("\"%1\": -?\\d+\\.\\d{3}[,}]").arg(key)))) << key;
    EXPECT_TRUE(json.out.contains(QRegularExpression("\"boxes\": \\d+,")));
    // The text summary's numbers, written with the report's separators.
    auto textValue = [&](const char* name) {
        const auto m = QRegularExpression(QString("%1: ([-\\d.,]+)\\n").arg(name)).match(text.out);
        EXPECT_TRUE(m.hasMatch()) << name;
        return m.captured(1).remove('.').replace(',', '.');
    };
    auto jsonText = [&](const char* key) {
        const auto m = QRegularExpression(QString("\"%1\": ([-\\d.]+)").arg(key)).match(json.out);
        return m.captured(1);
    };
    EXPECT_EQ(jsonText("boxes"), textValue("boxes"));
    EXPECT_EQ(jsonText("weight"), textValue("weight"));
    EXPECT_EQ(jsonText("value"), textValue("value"));
    EXPECT_EQ(jsonText("detail_lines"), textValue("detail lines"));

    const QString xlsx = outPath("only.xlsx");
    const ToolRun book = tool({"--xlsx", xlsx});
    ASSERT_EQ(book.code, 0) << book.err.toStdString();
    EXPECT_TRUE(book.out.startsWith("workbook: " + QFileInfo(xlsx).absoluteFilePath() + "\npages: "))
        << book.out.toStdString();
    EXPECT_FALSE(book.out.contains("file:")) << book.out.toStdString();
    const ToolRun bookJson = tool({"--xlsx", xlsx, "--summary", "json"});
    ASSERT_EQ(bookJson.code, 0) << bookJson.err.toStdString();
    EXPECT_TRUE(jsonSummary(bookJson).value("file").isNull());
    EXPECT_EQ(jsonSummary(bookJson).value("workbook").toString(), QFileInfo(xlsx).absoluteFilePath());
}

TEST(Est026Report, PdfEqualsTheWindowsForTheSameFilters)
{
    const QString cli = outPath("cli.pdf");
    const QStringList filters{
        "--analytic", "--classes", "tendal,desossa,miudos", "--days", "0,400", "--chamber", "-1", "--sif", "1234",
        "--sif",      "4321"};
    const ToolRun r = tool(QStringList{"--pdf", cli} + filters);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    ASSERT_TRUE(QFileInfo::exists(cli));
    // The summary on stdout.
    const QRegularExpression summary(
        "^file: (.+)\\npages: (\\d+)\\ndetail lines: (\\d+)\\nboxes: ([\\d.]+)\\nweight: ([\\d.,]+)\\nvalue: ([\\d.,]+)\\n$");
    const auto m = summary.match(r.out);
    ASSERT_TRUE(m.hasMatch()) << r.out.toStdString();
    EXPECT_EQ(m.captured(1), QFileInfo(cli).absoluteFilePath());
    EXPECT_EQ(m.captured(2).toInt(), pdfPages(cli));

    // The same filters typed into the window, printed to a file.
    demo();
    ui::MessageScript messages;
    TF_REstoqueFisicoValorizadoQuelmar w;
    w.FormShow();
    w.rdgOpcoesAnaliticoSintetico->SetItemIndex(1);
    w.chkSubProduto->setChecked(false);
    w.EdtDiasEstoqueIni->setText("0");
    w.SaiDoCampo(w.EdtDiasEstoqueIni);
    w.EdtDiasEstoqueFim->setText("400");
    w.SaiDoCampo(w.EdtDiasEstoqueFim);
    w.edCamara->setText("-1");
    w.SaiDoCampo(w.edCamara);
    w.MemoSIF->setPlainText("1234\n4321");
    const QString win = outPath("window.pdf");
    w.ArquivoImpressao = win.toStdString();
    w.B_Imprime->click();
    ASSERT_TRUE(QFileInfo::exists(win));

    // Equal but for the print time.
    const QRegularExpression time(R"(\d\d/\d\d/\d\d\d\d \d\d:\d\d(:\d\d)?)");
    QString a = pdfText(cli), b = pdfText(win);
    a.replace(time, "<time>");
    b.replace(time, "<time>");
    EXPECT_EQ(a.toStdString(), b.toStdString());
    EXPECT_TRUE(a.contains("Estoque Físico Valorizado Analítico (por Fornecedor)"));
    EXPECT_TRUE(a.simplified().contains("Câmara: -1 - <Sem Câmara>"));
    EXPECT_TRUE(a.simplified().contains("SIF: 1234, 4321"));
    // The grand totals of the summary are the report's last sums.
    EXPECT_TRUE(a.contains(m.captured(5))) << m.captured(5).toStdString();
    EXPECT_TRUE(a.contains(m.captured(6))) << m.captured(6).toStdString();
}

// With stderr on a terminal the run's steps show there as one line, each
// written over the one before (carriage return) and cleared at the end;
// without a terminal nothing of them shows.
TEST_P(ToolOnEngine, StepsShowAsOneLineOnATerminal)
{
    const Plant p = plant();
    const QString pdf = outPath("steps.pdf");
    const QStringList args{"--pdf", pdf, "--warehouse", "0", "--base-date", "2026-12-01T18:00"};
    // Every label that went out has its exit date (else the base-date stock
    // cannot be built).
    plainExec(
        p,
        "UPDATE NORVA_PCP__LOTE_ENTRADA SET DATA_MOVIMENTACAO_SAIDA = DATA_PRODUCAO + 1"
        " WHERE EXPEDIDO + CANCELADO > 0 AND DATA_MOVIMENTACAO_SAIDA IS NULL",
        "UPDATE \"NORVA_PCP\".\"LOTE_ENTRADA\" SET \"DATA_MOVIMENTACAO_SAIDA\" = \"DATA_PRODUCAO\" + interval '1 day'"
        " WHERE \"EXPEDIDO\" + \"CANCELADO\" > 0 AND \"DATA_MOVIMENTACAO_SAIDA\" IS NULL");

    // stderr on a pseudo-terminal; what reached it comes back on stdout.
    const char* kOnTerminal = R"(
import os, pty, subprocess, sys
master, slave = pty.openpty()
p = subprocess.Popen(sys.argv[1:], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=slave)
os.close(slave)
seen = b""
while True:
    try:
        chunk = os.read(master, 65536)
    except OSError:
        break
    if not chunk:
        break
    seen += chunk
sys.stdout.buffer.write(seen)
sys.exit(p.wait())
)";
    QProcess onTerminal;
    onTerminal.setProcessEnvironment(environment(p));
    onTerminal.start(QStringLiteral("/usr/bin/python3"),
                     QStringList{"-c", kOnTerminal, QStringLiteral(EST026_REPORT_TOOL)} + args);
    ASSERT_TRUE(onTerminal.waitForFinished(240000));
    const QString seen = QString::fromUtf8(onTerminal.readAllStandardOutput());
    ASSERT_EQ(onTerminal.exitCode(), 0) << seen.toStdString();
    for (const QString& step :
         {QStringLiteral("\rGerando estoque na data base…"), QStringLiteral("\rConsultando o estoque…"),
          QStringLiteral("\rMontando página 1…"), QStringLiteral("\rImprimindo página 1 de ")})
        EXPECT_TRUE(seen.contains(step)) << step.toStdString() << " not in " << seen.toStdString();
    // One line: no line break among the steps, and blanked at the end.
    EXPECT_FALSE(seen.contains('\n')) << seen.toStdString();
    const QRegularExpression cleared(QStringLiteral("\\r +\\r$"));
    EXPECT_TRUE(cleared.match(seen).hasMatch()) << seen.toStdString();
    EXPECT_GT(pdfPages(pdf), 0);

    // A pipe is no terminal: the steps stay away.
    const ToolRun r = run(args, environment(p), p.secrets());
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains(QStringLiteral("Consultando"))) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains('\r'));
}

namespace {

// A filters file of this test's folder with `text`; its name.
QString filtersFile(const QString& name, const QByteArray& text)
{
    const QString path = outPath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    return path;
}

} // namespace

// A filters file is read with the command line's names and rules: a bad
// line is exit 2 naming the file's line, before anything is opened or
// written.
TEST(Est026Report, FiltersFileLinesRefusedNamingTheLine)
{
    const QString pdf = outPath("filters-bad.pdf");
    struct Case {
        QByteArray text;
        const char* message;
    };
    const Case cases[] = {
        {"# weekly\ncompany = 1\nlandscape = yes\n", "bad.conf:3: unknown option \"landscape\""},
        {"\ncompany 1\n", "bad.conf:2: not an \"option = value\" line: company 1"},
        {"line =\n", "bad.conf:1: line: an empty value"},
        {"sif = 226\nsif =\n", "bad.conf:2: sif: an empty value"},
        {"movement = \n", "bad.conf:1: movement: an empty value"},
        {"chamber = -2\n", "bad.conf:1: chamber: a code, 0 (every one) or -1 (none): -2"},
        {"analytic = 1\n", "bad.conf:1: analytic: yes or no: 1"},
        {"filters = other.conf\n", "bad.conf:1: filters: only on the command line"},
        {"period = 2026-02-30,2026-03-01\n", "bad.conf:1: period: not a valid date: 2026-02-30"},
        {"analytic = yes\nageing = yes\n", "--analytic and --ageing exclude each other"},
        {QByteArray("company = 1\0\n", 13), "--filters: not a text file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const QString file = filtersFile("bad.conf", c.text);
        const ToolRun r = tool({"--pdf", pdf, "--filters", file});
        EXPECT_EQ(r.code, 2) << r.err.toStdString();
        const QString message = QString::fromUtf8(c.message).replace("bad.conf", file);
        EXPECT_TRUE(r.err.contains(message)) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(pdf));
    }
    // A folder is no filters file.
    const ToolRun r = tool({"--pdf", pdf, "--filters", folder().path()});
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.err.contains("--filters: not a file")) << r.err.toStdString();
}

// The options of a filters file give the report the same options give on
// the command line; the command line's replace the file's (a list as a
// whole), whatever their order.
TEST_P(ToolOnEngine, FiltersFileGivesTheSameReportAsTheCommandLine)
{
    const Plant p = plant();
    const QString file = filtersFile("weekly.conf",
                                     "# the controller's weekly report\n"
                                     "company = 0\n"
                                     "warehouse = 0\n"
                                     "  analytic = yes  \r\n"
                                     "classes = tendal, desossa, miudos\n"
                                     "\n"
                                     "days = 0,400\n"
                                     "sif = 1234\n"
                                     "sif = 4321\n"
                                     "summary = json\n");
    const QString fromFile = outPath("from-file.pdf"), fromLine = outPath("from-line.pdf");
    const ToolRun a = run({"--filters", file, "--pdf", fromFile}, environment(p), p.secrets());
    ASSERT_EQ(a.code, 0) << a.err.toStdString();
    const ToolRun b =
        run({"--pdf", fromLine, "--company", "0", "--warehouse", "0", "--analytic", "--classes",
             "tendal,desossa,miudos", "--days", "0,400", "--sif", "1234", "--sif", "4321", "--summary", "json"},
            environment(p), p.secrets());
    ASSERT_EQ(b.code, 0) << b.err.toStdString();
    QJsonObject ja = jsonSummary(a), jb = jsonSummary(b);
    ja.remove("file");
    jb.remove("file");
    EXPECT_EQ(ja, jb);
    const QRegularExpression time(R"(\d\d/\d\d/\d\d\d\d \d\d:\d\d(:\d\d)?)");
    EXPECT_EQ(pdfText(fromFile).replace(time, "<time>").toStdString(),
              pdfText(fromLine).replace(time, "<time>").toStdString());
    EXPECT_TRUE(pdfText(fromFile).simplified().contains("SIF: 1234, 4321"));

    // The command line replaces: a company the plant does not have and a
    // SIF list in the file, company 0 and one SIF number on the line.
    const QString overridden = filtersFile("override.conf", "company = 9\nsif = 1\nsif = 2\n");
    const QString pdf = outPath("override.pdf");
    const ToolRun c =
        run({"--sif", "1234", "--filters", overridden, "--company", "0", "--pdf", pdf}, environment(p), p.secrets());
    ASSERT_EQ(c.code, 0) << c.err.toStdString();
    const QString text = pdfText(pdf).simplified();
    EXPECT_TRUE(text.contains("SIF: 1234")) << text.toStdString();
    EXPECT_FALSE(text.contains("SIF: 1, 2")) << text.toStdString();
    // Without the command line's company the file's stands, and is refused.
    const ToolRun d = run({"--filters", overridden, "--pdf", pdf}, environment(p), p.secrets());
    EXPECT_EQ(d.code, 3);
    EXPECT_TRUE(d.err.contains("--company 9: no such code")) << d.err.toStdString();
}

// Days in stock given with a production period: the run takes the final
// days from the period, so only the period's own days are taken (counted
// from the database's day); any others are exit 2 with no file.
TEST_P(ToolOnEngine, PeriodWithDaysOnlyWhenTheyAgree)
{
    const Plant p = plant();
    const QDate today = QDate::fromString(
        QString::fromStdString(plainScalar(p, "SELECT date('now', 'localtime')", "SELECT current_date::text")),
        Qt::ISODate);
    ASSERT_TRUE(today.isValid());
    const QDate from = today.addDays(-61), to = today.addDays(-1);
    const QString period = from.toString(Qt::ISODate) + "," + to.toString(Qt::ISODate);
    const QString pdf = outPath("period-days.pdf");

    const ToolRun alone = run({"--pdf", pdf, "--period", period, "--summary", "json"}, environment(p), p.secrets());
    ASSERT_EQ(alone.code, 0) << alone.err.toStdString();
    const ToolRun agreeing =
        run({"--pdf", pdf, "--period", period, "--days", "1,61", "--summary", "json"}, environment(p), p.secrets());
    ASSERT_EQ(agreeing.code, 0) << agreeing.err.toStdString();
    EXPECT_EQ(jsonSummary(agreeing).value("boxes"), jsonSummary(alone).value("boxes"));
    ASSERT_TRUE(QFile::remove(pdf));

    for (const QString& days : {QStringLiteral("0,30"), QStringLiteral("1,9999"), QStringLiteral("0,61")}) {
        SCOPED_TRACE(days.toStdString());
        const ToolRun r = run({"--pdf", pdf, "--period", period, "--days", days}, environment(p), p.secrets());
        EXPECT_EQ(r.code, 2) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("--days " + days + " does not agree with --period " + period +
                                   " (its days in stock on " + today.toString(Qt::ISODate) + ": 1,61)"))
            << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(pdf));
    }
}
