/*
 * Runs the stock report from database to PDF and reads the result back for the tests. abre sets
 * the sections and parameters and opens the query, then imprime feeds that open query through the
 * layout into a new file, so abre has to come first. pdfText, pdfPages and pdfWords start
 * poppler's tools through run, and find searches the word boxes for a phrase. One demo database
 * and one temporary folder serve all of these helpers.
 */
#include "fixture.h"

#include "data/QueryPipeline.h"
#include "data/helpers.h"
#include "db/db.h"
#include "demo_database.h"
#include "report/report.h"
#include "reports/EstoqueLayout.h"
#include "reports/q_linha_sql.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace srtest {

namespace {

// Created on first use and deleted with its contents when the program ends. Qt replaces the XXXXXX
// with random characters, so parallel runs do not share a folder.
QTemporaryDir& tempDir()
{
    static QTemporaryDir dir(QString::fromUtf8(STOCK_REPORT_TMP) + "-XXXXXX");
    return dir;
}

const testsupport::AreaDemo kDemo{STOCK_REPORT_TMP, 3000};

testsupport::SharedDemo& demo() { return kDemo.demo(); }

} // namespace

const std::string& demoPath() { return demo().path; }
void exec(const std::string& sql) { kDemo.exec(sql); }
std::string scalar(const std::string& sql) { return kDemo.scalar(sql); }

void abre(db::Query& q, const Filtro& f)
{
    // The result is dropped; the call makes sure the demo database has been asked for before the
    // query names Data_Base.
    demo();
    q.close();
    q.setDatabaseName("Data_Base");
    q.setSql(QLinhaSql());
    // Starts from everything off, so the sections that end up on depend on the filter alone.
    AlternaSecoesSQL(q, QLinhaSecoes(), false);
    std::vector<std::string> on;
    if (f.empresa > 0) on.push_back("P_CODIGO_EMPRESA");
    // P_EXPEDIDO brings the FROM line, which is why P_DATA_BASE, with its own FROM, must stay off
    // here.
    on.insert(on.end(), {"P_CANCELADO", "P_EXPEDIDO"});
    if (f.disponivel) on.push_back("P_DISPONIVEL_VENDA");
    // Inverted on purpose: this section is the condition that leaves blocked production out, so it
    // is on unless the filter asks for blocked boxes.
    if (!f.bloqueadas) on.push_back("P_BLOQUEADO");
    for (const auto& s : on) AlternaSecoesSQL(q, {s}, true);
    const db::DateTime hoje = db::localNow();
    // Skips a parameter that the current text lacks. Binding happens after the switching because a
    // parameter that returns with its section is unbound.
    auto num = [&](const char* name, double v) {
        if (db::Param* p = q.findParam(name)) p->setAsFloat(v);
    };
    num("P_CODIGO_PRODUTO", 0);
    num("P_CODIGO_EMPRESA", f.empresa);
    num("P_LINHA", 0);
    num("P_CAMARA", 0);
    num("P_CONTRATO", 0);
    num("P_DIA_ESTOQUE_INI", 0);
    // Together with the 0 above, this is the range the tests print in the header as "0 à 9999".
    num("P_DIA_ESTOQUE_FIM", 9999);
    num("P_TENDAL", 1);
    num("P_DESOSSA", 1);
    num("P_MIUDO", 1);
    num("P_SUBPRODUTO", 1);
    num("FILTRA_SIF", 0);
    num("P_ID_TIPO_CONSERVACAO", 0);
    if (db::Param* p = q.findParam("P_DATA_INICIAL")) p->setAsDate(hoje - 30);
    if (db::Param* p = q.findParam("P_DATA_FINAL")) p->setAsDate(hoje);
    if (db::Param* p = q.findParam("DATA_BASE")) p->setAsDateTime(hoje);
    if (db::Param* p = q.findParam("litar_fornecedor")) p->setAsInteger(f.analitico ? 1 : 0);
    q.open();
}

QString imprime(db::Query& q, const CabecalhoEstoque& cabecalho, const QString& nome)
{
    QueryPipeline linhas(&q);
    // The callback fills the report's own header from the caller's, so the header texts are
    // independent of what the query was filtered by.
    auto r = estoque::CriaRelatorio(&linhas, [&](CabecalhoEstoque& c) { c = cabecalho; });
    r->format.decimalSeparator = ",";
    r->format.thousandSeparator = ".";
    // Separators and print time are fixed so that the tests can compare exact texts such as
    // "0,000" and "15/12/2026 09:41:07".
    r->setPrintTime(report::DateTime{2026, 12, 15, 9, 41, 7});
    const QString path = tempPath(nome);
    r->outputFileName = path.toStdString();
    r->deviceType = report::DeviceType::PDFFile;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_TRUE(r->printToDevices());
    // STOCK_REPORT_KEEP=folder keeps a copy of every printed file to look at.
    if (const QByteArray keep = qgetenv("STOCK_REPORT_KEEP"); !keep.isEmpty())
        QFile::copy(path, QDir(QString::fromLocal8Bit(keep)).filePath(nome));
    return path;
}

QString tempPath(const QString& name)
{
    static int n = 0;
    // The counter keeps files apart when two tests pass the same name: "1-zero.pdf", then
    // "2-zero.pdf".
    return QDir(tempDir().path()).filePath(QString::number(++n) + "-" + name);
}

// Works in two ways. With exitCode the caller judges the outcome and gets both output streams, and
// a timeout or crash gives -1. Without it a failure is recorded as a test failure and only
// standard output is returned, so warnings cannot mix with the parsed text.
QString run(const QString& program, const QStringList& args, int* exitCode)
{
    QProcess p;
    p.start(program, args);
    const bool finished = p.waitForFinished(120000);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    const QString err = QString::fromUtf8(p.readAllStandardError());
    if (exitCode) {
        *exitCode = finished && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        return out + err;
    }
    if (!finished || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        ADD_FAILURE() << program.toStdString() << " failed: " << err.toStdString() << out.toStdString();
    return out;
}

QString pdfText(const QString& file, int page)
{
    // Page 0 adds no range and so reads the whole document; the final "-" sends the text to
    // standard output.
    QStringList args{"-layout"};
    if (page > 0) args << "-f" << QString::number(page) << "-l" << QString::number(page);
    args << "-enc"
         << "UTF-8" << file << "-";
    return run("pdftotext", args);
}

int pdfPages(const QString& file)
{
    const QString info = run("pdfinfo", {file});
    const QRegularExpressionMatch m = QRegularExpression(R"(Pages:\s+(\d+))").match(info);
    // -1 when the tool printed no page count, which fails a caller's minimum check.
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

std::vector<Word> pdfWords(const QString& file, int page)
{
    const QString html = run(
        "pdftotext", {"-bbox", "-enc", "UTF-8", "-f", QString::number(page), "-l", QString::number(page), file, "-"});
    // The text group may stop at the first "<" because the tool writes a literal one as an entity.
    static const QRegularExpression re(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    // The boxes come in points, 72 to the inch: 18 points become 6.35 mm.
    const double mm = 25.4 / 72.0;
    std::vector<Word> words;
    for (auto it = re.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        QString t = m.captured(5);
        // The ampersand goes last; otherwise "&amp;lt;" would turn into "<" instead of the printed
        // "&lt;".
        t.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"").replace("&amp;", "&");
        words.push_back({t, m.captured(1).toDouble() * mm, m.captured(2).toDouble() * mm, m.captured(3).toDouble() * mm,
                         m.captured(4).toDouble() * mm});
    }
    return words;
}

std::vector<Word> find(const std::vector<Word>& words, const QString& text, double nearY)
{
    const QStringList parts = text.split(' ', Qt::SkipEmptyParts);
    std::vector<Word> best;
    // Written as a sum because words.size() - parts.size() would wrap around on a page with fewer
    // words than the phrase.
    for (std::size_t i = 0; i + parts.size() <= words.size(); ++i) {
        bool ok = true;
        for (qsizetype k = 0; k < parts.size() && ok; ++k) {
            const Word& w = words[i + static_cast<std::size_t>(k)];
            // Each word's top must lie within 0.3 mm of the first word's, which keeps a phrase
            // from running on into the next line.
            ok = w.text == parts[k] && std::abs(w.yMin - words[i].yMin) < 0.3;
        }
        if (!ok) continue;
        // Strictly nearer, so on a tie the earlier run stays: for nearY 50, a run at 49 is not
        // replaced by one at 51.
        if (best.empty() || (nearY >= 0 && std::abs(words[i].yMin - nearY) < std::abs(best.front().yMin - nearY)))
            best.assign(words.begin() + static_cast<std::ptrdiff_t>(i),
                        words.begin() + static_cast<std::ptrdiff_t>(i) + parts.size());
        if (nearY < 0) break;
    }
    return best;
}

} // namespace srtest
