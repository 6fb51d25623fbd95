// est026-report --xlsx as a scheduled job would run it: a separate process
// on a demo ERP database file; the workbook read back by openpyxl.
#include "demo_database.h"
#include "out_folder.h"
#include "xlsx_readback.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const std::string kScripts = EST026_SHEET_SCRIPTS;

testsupport::SharedDemo& demo()
{
    testsupport::DemoSetup setup;
    setup.folderPrefix = EST026_EXPORT_TMP;
    setup.boxes = 600;
    return testsupport::sharedDemo(setup);
}

QTemporaryDir& folder() { return testsupport::outFolder(EST026_EXPORT_TMP); }
QString outPath(const QString& name) { return testsupport::freshOutPath(EST026_EXPORT_TMP, name); }

QStringList files()
{
    return QDir(folder().path()).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot);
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
    return r;
}

int detailLines(const QString& out)
{
    const auto m = QRegularExpression(R"(detail lines: (\d+))").match(out);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

} // namespace

TEST(Est026ReportXlsx, WorkbookAloneOrWithThePdf)
{
    for (bool withPdf : {false, true}) {
        SCOPED_TRACE(withPdf ? "with --pdf" : "alone");
        for (const QString& f : files()) QFile::remove(QDir(folder().path()).filePath(f));
        const QString xlsx = outPath("estoque.xlsx");
        const QString pdf = outPath("estoque.pdf");
        QStringList args{"--xlsx", xlsx, "--analytic"};
        if (withPdf) args += QStringList{"--pdf", pdf};
        const ToolRun r = tool(args);
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains("workbook: " + QFileInfo(xlsx).absoluteFilePath())) << r.out.toStdString();
        EXPECT_EQ(files(), withPdf ? (QStringList{"estoque.pdf", "estoque.xlsx"}) : QStringList{"estoque.xlsx"});

        auto b = xlsxcheck::read(xlsx.toStdString(), kScripts);
        ASSERT_TRUE(b.ok) << b.error;
        ASSERT_EQ(b.sheets.size(), 2u);
        const auto& s = b.sheets[0];
        EXPECT_EQ(s.name, "Relatório");
        EXPECT_EQ(b.sheets[1].name, "Sheet2");
        // Every field of the report query, one row per detail line.
        int titles = 0;
        while (s.at(0, titles)) ++titles;
        EXPECT_EQ(titles, 30);
        EXPECT_EQ(s.at(0, 0)->text, "SEQUENCIAL_LINHA");
        ASSERT_GT(detailLines(r.out), 0);
        EXPECT_EQ(s.rows(), detailLines(r.out) + 1);
        // Typed cells: boxes are numbers, the line's name a text.
        int caixas = -1, descricao = -1;
        for (int c = 0; c < titles; ++c) {
            if (s.at(0, c)->text == "CAIXAS") caixas = c;
            if (s.at(0, c)->text == "DESCRICAO_PRODUTO") descricao = c;
        }
        ASSERT_GE(caixas, 0);
        ASSERT_GE(descricao, 0);
        EXPECT_EQ(s.at(1, caixas)->type, "n");
        EXPECT_EQ(s.at(1, descricao)->type, "s");
    }
}

TEST(Est026ReportXlsx, FailuresLeaveNothingHalfWritten)
{
    for (const QString& f : files()) QFile::remove(QDir(folder().path()).filePath(f));
    // A missing folder: a bad option, nothing run.
    ToolRun r = tool({"--xlsx", outPath("nao/existe.xlsx")});
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.err.contains("does not exist")) << r.err.toStdString();

    // The workbook cannot be written (the path names a folder): refused
    // before the run (a name that cannot be a file), and the PDF of the
    // same run is not put in place either.
    QDir(folder().path()).mkdir("pasta.xlsx");
    const QString pdf = outPath("junto.pdf");
    r = tool({"--xlsx", QDir(folder().path()).filePath("pasta.xlsx"), "--pdf", pdf});
    EXPECT_EQ(r.code, 2) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("cannot write")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("é uma pasta")) << r.err.toStdString();
    EXPECT_EQ(files(), QStringList{"pasta.xlsx"});

    // A run stopped at a check: exit 3, no workbook, an earlier one intact.
    const QString xlsx = outPath("antigo.xlsx");
    {
        QFile f(xlsx);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("yesterday");
    }
    r = tool({"--xlsx", xlsx, "--days", "10,5"});
    EXPECT_EQ(r.code, 3) << r.err.toStdString();
    QFile f(xlsx);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("yesterday"));
    EXPECT_EQ(files(), (QStringList{"antigo.xlsx", "pasta.xlsx"}));
}
