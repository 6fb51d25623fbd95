#include "fixture.h"

#include "erp/erp_server.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace irtest {

namespace {

std::string randomSecret(int length)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string s;
    for (int i = 0; i < length; ++i)
        s += alphabet[QRandomGenerator::global()->bounded(36)];
    return s;
}

QTemporaryDir& tempDir()
{
    static QTemporaryDir dir(QString::fromUtf8(INCONSISTENCY_REPORT_TMP) + "-XXXXXX");
    return dir;
}

} // namespace

void demo()
{
    static bool ready = false;
    if (ready)
        return;
    const std::string path = QDir(tempDir().path()).filePath("erp.db").toStdString();
    const std::string user = "NORVA";
    const std::string password = "Pw" + randomSecret(14);
    erp::installServer();
    erp::DemoOptions o;
    o.boxes = 100;
    o.userName = user;
    o.password = password;
    o.rolePassword = randomSecret(29);
    erp::createDemoDatabase(path, o);
    db::ParamList p;
    p.setValue("SERVER NAME", path);
    p.setValue("USER NAME", user);
    p.setValue("PASSWORD", password);
    const db::ConnectionHandle h = db::Session::defaultSession().openConnection(p);
    auto* database = new db::Database("Data_Base");   // lives for the program
    database->setHandle(h);
    ready = true;
    exec("BEGIN NORVA.PKG_NORVA.SET_EMPRESA(1); END;");
}

void exec(const std::string& sql)
{
    demo();
    db::Query q("Data_Base");
    q.setSqlText(sql);
    q.execSql();
}

std::string scalar(const std::string& sql)
{
    demo();
    db::Query q("Data_Base");
    q.setSqlText(sql);
    q.open();
    return q.eof() ? std::string() : q.field(0).asString();
}

void clearInconsistencies()
{
    exec("BEGIN NORVA_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia; "
         "DELETE NORVA_FIS.INCONSISTENCIA_CONTABILIZACAO; END;");
}

void insert(const Inconsistencia& i)
{
    demo();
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
    static int n = 0;
    return QDir(tempDir().path()).filePath(QString::number(++n) + "-" + name);
}

QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed: " << p.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString pdfText(const QString& file, int page)
{
    QStringList args;
    if (page > 0)
        args << "-f" << QString::number(page) << "-l" << QString::number(page);
    args << "-enc" << "UTF-8" << file << "-";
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
    const QString html = run("pdftotext", {"-bbox", "-enc", "UTF-8", "-f", QString::number(page), "-l",
                                           QString::number(page), file, "-"});
    static const QRegularExpression re(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    std::vector<Word> words;
    for (auto it = re.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        QString t = m.captured(5);
        t.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"").replace("&amp;", "&");
        words.push_back({t, m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                         m.captured(4).toDouble()});
    }
    return words;
}

QString simplified(const QString& s) { return s.simplified(); }

} // namespace irtest
