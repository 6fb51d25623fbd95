// est026-report as a scheduled job would run it: a separate process on the
// demo ERP database file of this test, its settings in its environment.
#include "demo_database.h"
#include "tests/est026_report/tool_demo.h"
#include "reports/U_REstoqueFisicoValorizadoQuelmar.h"
#include "ui/messages.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QTemporaryDir& folder()
{
    static QTemporaryDir dir(QStringLiteral(EST026_REPORT_TMP) + "-out-XXXXXX");
    return dir;
}

QString outPath(const QString& name)
{
    const QString p = QDir(folder().path()).filePath(name);
    QFile::remove(p);
    return p;
}

struct ToolRun {
    int code = -1;
    QString out, err;
};

ToolRun tool(const QStringList& args)
{
    const auto& d = demo();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("EST026_SETTINGS");
    env.insert("EST026_SERVER_NAME", QString::fromStdString(d.path));
    env.insert("EST026_USER_NAME", QString::fromStdString(d.user));
    env.insert("EST026_PASSWORD", QString::fromStdString(d.password));
    env.insert("EST026_ROLE_PASSWORD", QString::fromStdString(d.rolePassword));
    env.insert("EST026_DEFAULT_COMPANY", "1");
    env.insert("QT_QPA_PLATFORM", "offscreen");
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
    for (const std::string& secret : {d.password, d.rolePassword}) {
        EXPECT_FALSE(r.out.contains(QString::fromStdString(secret)));
        EXPECT_FALSE(r.err.contains(QString::fromStdString(secret)));
    }
    return r;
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

TEST(Est026Report, StopAndErrorLeaveTheEarlierFileAndNothingElse)
{
    const QString pdf = QDir(folder().path()).filePath("old.pdf");
    {
        QFile f(pdf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the report of yesterday");
    }
    struct Case {
        QStringList args;
        int code;
        const char* message;
    };
    const Case cases[] = {
        // A check of the run: the message box on stderr, exit 3.
        {{"--days", "10,5"}, 3, "ATENÇÃO! A quantidade de Dias Estoque Final não pode ser menor que a quantidade de Dias Estoque "
                                "Inicial. Por favor verifique."},
        {{"--period", "2026-12-10,2026-12-01"}, 3, "Período inválido!"},
        // A line code with no line: the error window's wording, exit 4.
        {{"--line", "99999"}, 4, "Linha de Produto não cadastrada: 99999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const ToolRun r = tool(QStringList{"--pdf", pdf} + c.args);
        EXPECT_EQ(r.code, c.code) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        QFile f(pdf);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("the report of yesterday"));
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();
    }
}

TEST(Est026Report, WarningsThatLetTheRunGoOnArePrintedAndTheFileIsWritten)
{
    const QString pdf = outPath("sif.pdf");
    const ToolRun r = tool({"--pdf", pdf, "--sif", "12x", "--sif", "3"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("Campo Inválido: 12x")) << r.err.toStdString();
    EXPECT_TRUE(pdfText(pdf).simplified().contains("SIF: 3"));
}

TEST(Est026Report, PdfEqualsTheWindowsForTheSameFilters)
{
    const QString cli = outPath("cli.pdf");
    const QStringList filters{"--analytic", "--classes", "tendal,desossa,miudos", "--days", "0,400",
                              "--chamber", "-1", "--sif", "1234", "--sif", "4321"};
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
