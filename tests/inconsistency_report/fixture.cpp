/*
 * Gives the report tests their database access and their view of printed PDF files. Statements and
 * inserted rows go through one shared demo database, whose connection the queries reach by the
 * name "Data_Base". The PDF readers run a poppler program through run(), which records a test
 * failure and returns empty text when the program fails, so they then yield no text, no words or a
 * page count of -1. File names come from one temporary folder per test program.
 */
#include "fixture.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace irtest {

namespace {

QTemporaryDir& tempDir()
{
    // Being static, the folder is made on first use and lasts until the program ends, when
    // QTemporaryDir removes it with its files.
    static QTemporaryDir dir(QString::fromUtf8(INCONSISTENCY_REPORT_TMP) + "-XXXXXX");
    return dir;
}

} // namespace

namespace {
const testsupport::AreaDemo kDemo{INCONSISTENCY_REPORT_TMP, 100};
}

void demo() { kDemo.demo(); }
void exec(const std::string& sql) { kDemo.exec(sql); }
std::string scalar(const std::string& sql) { return kDemo.scalar(sql); }

void clearInconsistencies()
{
    exec("BEGIN NORVA_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia; "
         "DELETE NORVA_FIS.INCONSISTENCIA_CONTABILIZACAO; END;");
}

void insert(const Inconsistencia& i)
{
    demo();
    // The query needs the connection "Data_Base" to exist, hence the call of demo() first.
    db::Query q("Data_Base");
    q.setSqlText("INSERT INTO NORVA_FIS.INCONSISTENCIA_CONTABILIZACAO "
                 "(CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, DOCUMENTO, DESCRICAO_ERRO) "
                 "VALUES (:EMPRESA, :DATA, :CHAVE, :ESPECIE, :DOCUMENTO, :DESCRICAO)");
    q.paramByName("EMPRESA").setAsInteger(i.empresa);
    q.paramByName("DATA").setAsDateTime(i.data);
    q.paramByName("CHAVE").setAsInteger(i.chave);
    q.paramByName("ESPECIE").setAsString(i.especie);
    if (i.documento.empty())
        q.paramByName("DOCUMENTO").setNull(db::ParamType::String);
    else
        q.paramByName("DOCUMENTO").setAsString(i.documento);
    q.paramByName("DESCRICAO").setAsString(i.descricao);
    q.execSql();
}

QString tempPath(const QString& name)
{
    // The running number keeps names apart when tests, or two prints in one test, ask for the same
    // name.
    static int n = 0;
    return QDir(tempDir().path()).filePath(QString::number(++n) + "-" + name);
}

QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    // A program that cannot start, runs over 60 seconds, crashes or returns a code other than 0
    // counts as failed.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed: " << p.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString pdfText(const QString& file, int page)
{
    QStringList args;
    if (page > 0) args << "-f" << QString::number(page) << "-l" << QString::number(page);
    args << "-enc"
         << "UTF-8" << file << "-";
    return run("pdftotext", args);
}

int pdfPages(const QString& file)
{
    const QString info = run("pdfinfo", {file});
    const QRegularExpressionMatch m = QRegularExpression(R"(Pages:\s+(\d+))").match(info);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

std::vector<Word> pdfWords(const QString& file, int page)
{
    const QString html = run(
        "pdftotext", {"-bbox", "-enc", "UTF-8", "-f", QString::number(page), "-l", QString::number(page), file, "-"});
    static const QRegularExpression re(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    std::vector<Word> words;
    for (auto it = re.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        QString t = m.captured(5);
        // The ampersand is decoded last. Done first, it would turn "&amp;lt;" into "&lt;" and then
        // wrongly into "<".
        t.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"").replace("&amp;", "&");
        words.push_back({t, m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                         m.captured(4).toDouble()});
    }
    return words;
}

QString simplified(const QString& s) { return s.simplified(); }

} // namespace irtest
