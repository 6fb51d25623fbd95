// est026-report --mail-to: the message handed to a sendmail that records
// it, read back by Python's email package (an independent MIME reader):
// recipients, subject in the three languages, the text, and attachments
// byte for byte the files written; addresses and subjects that would add to
// the headers refused; a sendmail that refuses gives exit 4 and keeps the
// files.
#include "demo_database.h"
#include "out_folder.h"
#include "tests/est026_report/tool_demo.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

QString mailPath(const QString& name) { return testsupport::freshOutPath(EST026_REPORT_TMP, name); }

// A sendmail that keeps its arguments and the message it reads in
// `folder`, then says FAKE_SENDMAIL_SAYS on stderr and exits with
// FAKE_SENDMAIL_EXIT (0 when unset).
QString fakeSendmail(const QString& folder)
{
    // The script works out its folder from its own path, so each test folder gets its own copy and
    // its own records. Calling this again for the same folder rewrites the script but leaves an
    // earlier args or message file until the next run overwrites it.
    const QString path = QDir(folder).filePath("sendmail");
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    // The script reads standard input to its end before it exits, even when told to fail, so the
    // sender meets the exit code and not a broken pipe. The message is written as raw bytes, which
    // keeps line ends and encodings as they were sent.
    f.write("#!/usr/bin/python3\n"
            "import os, sys\n"
            "folder = os.path.dirname(os.path.abspath(sys.argv[0]))\n"
            "message = sys.stdin.buffer.read()\n"
            "open(os.path.join(folder, 'args'), 'w').write(' '.join(sys.argv[1:]))\n"
            "open(os.path.join(folder, 'message'), 'wb').write(message)\n"
            "sys.stderr.write(os.environ.get('FAKE_SENDMAIL_SAYS', ''))\n"
            "sys.exit(int(os.environ.get('FAKE_SENDMAIL_EXIT', '0')))\n");
    // Closing writes out the buffered text and gives up the write handle; Linux refuses to execute
    // a file that is still open for writing.
    f.close();
    // A newly created file has no execute permission, and without it the script could not be
    // started as a program.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

struct MailRun {
    // Stays -1 when the run did not finish. The tests expect 0, 2 or 4, so their own check of the
    // code fails too.
    int code = -1;
    QString out, err;
};

// Runs the tool as a separate process on the demo database and collects its exit code and both
// outputs. The entries of extraEnv are NAME=value texts, inserted last so that they win over the
// settings made here; the fake sendmail gets its FAKE_ variables this way, through the tool's
// environment.
MailRun report(const QStringList& args, const QString& sendmail, const QStringList& extraEnv = {})
{
    const auto& d = demo();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A settings file named in the developer's own shell must not take part in the run.
    env.remove("EST026_SETTINGS");
    env.insert("EST026_SERVER_NAME", QString::fromStdString(d.path));
    env.insert("EST026_USER_NAME", QString::fromStdString(d.user));
    env.insert("EST026_PASSWORD", QString::fromStdString(d.password));
    env.insert("EST026_ROLE_PASSWORD", QString::fromStdString(d.rolePassword));
    env.insert("EST026_DEFAULT_COMPANY", "1");
    env.insert("EST026_SENDMAIL", sendmail);
    // Splits at the first equals sign only: "FAKE_SENDMAIL_EXIT=75" gives the name
    // FAKE_SENDMAIL_EXIT and the value 75, and a value may itself contain equals signs.
    for (const QString& e : extraEnv) env.insert(e.section('=', 0, 0), e.section('=', 1));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(EST026_REPORT_TOOL), args);
    MailRun r;
    // Waits up to four minutes; a tool that cannot be started also ends here. ADD_FAILURE is used
    // because the ASSERT macros need a function that returns void.
    if (!p.waitForFinished(240000)) {
        ADD_FAILURE() << "est026-report did not finish";
        return r;
    }
    r.code = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// The recorded message as the mail reader sees it.
QJsonObject readMessage(const QString& file)
{
    QProcess p;
    p.start(QStringLiteral(EST026_PYTHON), {QStringLiteral(EST026_MAIL_CHECKER), file});
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // Output that is not a JSON object becomes an empty object, whose missing keys read as empty
    // values, so the caller's checks of recipients and subject fail.
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

QString sha256(const QString& file)
{
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
    // Lower-case hex text, compared as a plain string with the checker's sha256, so both sides
    // must keep the same form.
    return QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex());
}

} // namespace

TEST(Est026ReportMail, MessageReadBackByAMailReaderInEachLanguage)
{
    const QString today = QDate::currentDate().toString("dd/MM/yyyy");
    struct Case {
        int language;
        QString subject; // empty: the default
        QString expectedSubject;
        const char* boxesLabel;
        const char* filters;
        // The default lets the first four rows leave this field out.
        bool boxList = false; // --box-list too: a third attachment
    };
    const Case cases[] = {
        {1, {}, "EST026 - Estoque Físico Valorizado - " + today, "Caixas: ", "Filtros:"},
        {2, {}, "EST026 - Existencias Físicas Valoradas - " + today, "Cajas: ", "Filtros:"},
        {3, {}, "EST026 - Valued Physical Stock - " + today, "Boxes: ", "Filters:"},
        // A long subject of accented and other letters: several encoded
        // words, each of whole characters.
        {1, "Relatório semanal — câmara 3: estoque físico valorizado por produto e fornecedor ✓ ação",
         "Relatório semanal — câmara 3: estoque físico valorizado por produto e fornecedor ✓ ação",
         "Caixas: ", "Filtros:"},
        {3, "Weekly stock report", "Weekly stock report", "Boxes: ", "Filters:", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expectedSubject.toStdString());
        // Rows of the same language share a folder name: the first and fourth use mail-1, the
        // third and fifth mail-3. Each run therefore has to succeed before its records are read,
        // or they could be those of an earlier row.
        const QString folder = QFileInfo(mailPath("mail-" + QString::number(c.language))).filePath();
        QDir().mkpath(folder);
        const QString sendmail = fakeSendmail(folder);
        // The space in this name and the accented letters in the next one make the attachment
        // headers need quoting and encoding.
        const QString pdf = QDir(folder).filePath("estoque semanal.pdf");
        const QString book = QDir(folder).filePath("estoque-ção.xlsx");
        // The first --mail-to holds two addresses split by a comma, the second holds one. The
        // three expected recipients show that lists are split and repeated options add up, in the
        // order given.
        QStringList args{"--pdf",      pdf,
                         "--workbook", book,
                         "--language", QString::number(c.language),
                         "--mail-to",  "controller@plant.example, stock.office@plant.example",
                         "--mail-to",  "boss@plant.example"};
        if (!c.subject.isEmpty()) args << "--mail-subject" << c.subject;
        const QString caixas = QDir(folder).filePath("caixas.xlsx");
        if (c.boxList) args << "--box-list" << caixas;
        const MailRun r = report(args, sendmail);
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();

        QFile argsFile(QDir(folder).filePath("args"));
        ASSERT_TRUE(argsFile.open(QIODevice::ReadOnly));
        // With -t sendmail takes the recipients from the message's headers, so no address appears
        // among its arguments; -oi keeps a line holding a single dot from ending the message.
        EXPECT_EQ(argsFile.readAll(), QByteArray("-t -oi"));
        const QJsonObject m = readMessage(QDir(folder).filePath("message"));
        EXPECT_EQ(m.value("to").toArray(),
                  QJsonArray({"controller@plant.example", "stock.office@plant.example", "boss@plant.example"}));
        EXPECT_EQ(m.value("subject").toString(), c.expectedSubject);
        // This header value tells automatic responders that no person wrote the message, so they
        // should not answer it.
        EXPECT_EQ(m.value("auto_submitted").toString(), "auto-generated");
        EXPECT_TRUE(m.value("has_date").toBool());
        // 78 characters is the line length the mail format recommends; the long accented subject
        // meets it only when folded over several lines.
        EXPECT_LE(m.value("longest_header_line").toInt(), 78);
        EXPECT_TRUE(m.value("defects").toArray().isEmpty()) << QJsonDocument(m).toJson().toStdString();

        // The files as written, byte for byte, with their names.
        const QJsonArray attachments = m.value("attachments").toArray();
        // Stops the test on a wrong count, because the checks below index the array directly. The
        // order is fixed too: PDF, workbook, then the box list.
        ASSERT_EQ(attachments.size(), c.boxList ? 3 : 2);
        EXPECT_EQ(attachments[0].toObject().value("filename").toString(), "estoque semanal.pdf");
        EXPECT_EQ(attachments[0].toObject().value("type").toString(), "application/pdf");
        EXPECT_EQ(attachments[0].toObject().value("sha256").toString(), sha256(pdf));
        EXPECT_EQ(attachments[1].toObject().value("filename").toString(), "estoque-ção.xlsx");
        EXPECT_EQ(attachments[1].toObject().value("sha256").toString(), sha256(book));
        if (c.boxList) {
            EXPECT_EQ(attachments[2].toObject().value("filename").toString(), "caixas.xlsx");
            EXPECT_EQ(attachments[2].toObject().value("type").toString(),
                      "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
            EXPECT_EQ(attachments[2].toObject().value("sha256").toString(), sha256(caixas));
        }

        // The text: title, the filters the header echoes, the totals as the
        // summary prints them.
        const QString body = m.value("body").toString();
        // A subject of the user's own replaces only the header; the text still opens with the
        // report's title, which is also the default subject.
        EXPECT_TRUE(body.startsWith(c.subject.isEmpty() ? c.expectedSubject : QStringLiteral("EST026 - ")))
            << body.toStdString();
        EXPECT_TRUE(body.contains(QString::fromUtf8(c.filters))) << body.toStdString();
        EXPECT_TRUE(body.contains("SIF: <Todos>")) << body.toStdString();
        // Takes what follows "boxes: " up to the line end, so "boxes: 1.234" followed by a line
        // break gives "1.234". It is compared as text, so the mail must use the same separators as
        // the summary.
        const QString boxes = r.out.section("boxes: ", 1).section('\n', 0, 0);
        ASSERT_FALSE(boxes.isEmpty()) << r.out.toStdString();
        EXPECT_TRUE(body.contains(QString::fromUtf8(c.boxesLabel) + boxes)) << body.toStdString();
        EXPECT_TRUE(body.contains("estoque semanal.pdf")) << body.toStdString();
    }
}

// Nothing reaches the headers through an address or a subject: a line
// break or another control character, a display name, an empty address
// are refused before the run (exit 2), sendmail never started, no file.
TEST(Est026ReportMail, HeaderInjectionAndBadAddressesRefused)
{
    const QString folder = QFileInfo(mailPath("mail-refused")).filePath();
    QDir().mkpath(folder);
    // This sendmail would work if started, so a missing message file shows that the tool stopped
    // before handing anything over.
    const QString sendmail = fakeSendmail(folder);
    const QString pdf = QDir(folder).filePath("refused.pdf");
    struct Case {
        QStringList args;
        const char* message;
    };
    // A trailing comma leaves a second, empty address, hence the "" in its message. The other
    // addresses refused have a display name, a leading dash as options have, an empty part in the
    // domain, or no @ at all. A tab counts as a control character, and a subject without a
    // recipient is an error.
    const Case cases[] = {
        {{"--mail-to", "a@plant.example\nBcc: spy@elsewhere.example"}, "--mail-to: a line break or control character"},
        {{"--mail-to", "a@plant.example\r"}, "--mail-to: a line break or control character"},
        {{"--mail-to", "a@plant.example", "--mail-subject", "Stock\r\nBcc: spy@elsewhere.example"},
         "--mail-subject: a line break or control character"},
        {{"--mail-to", "a@plant.example", "--mail-subject", "Stock\tweek"},
         "--mail-subject: a line break or control character"},
        {{"--mail-to", "Controller <a@plant.example>"}, "--mail-to: not a mail address"},
        {{"--mail-to", "a@plant.example,"}, "--mail-to: not a mail address (name@domain): \"\""},
        {{"--mail-to", "-oQ/tmp/x@plant.example"}, "--mail-to: not a mail address"},
        {{"--mail-to", "a@plant..example"}, "--mail-to: not a mail address"},
        {{"--mail-to", "plant.example"}, "--mail-to: not a mail address"},
        {{"--mail-to", ""}, "--mail-to: an empty value"},
        {{"--mail-subject", "Stock"}, "--mail-subject needs --mail-to"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const MailRun r = report(QStringList{"--pdf", pdf} + c.args, sendmail);
        EXPECT_EQ(r.code, 2) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
        // Checked after each case, since the cases share one folder and one PDF name; the trace
        // then names the first case that left a file.
        EXPECT_FALSE(QFileInfo::exists(pdf));
        EXPECT_FALSE(QFileInfo::exists(QDir(folder).filePath("message")));
    }
    // The same from a filters file: its line named.
    const QString conf = QDir(folder).filePath("weekly.conf");
    QFile f(conf);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The carriage return sits inside the value, since at the end of a line it would pass as part
    // of the line break. The subject is on the second line, which gives the ":2:" expected below.
    f.write("mail-to = a@plant.example\nmail-subject = Stock \r week\n");
    f.close();
    const MailRun r = report({"--pdf", pdf, "--filters", conf}, sendmail);
    EXPECT_EQ(r.code, 2) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(conf + ":2: mail-subject: a line break")) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(QDir(folder).filePath("message")));
}

// A transport that does not take the message: exit 4 with its own words;
// the files written stay, complete.
TEST(Est026ReportMail, RefusedHandOverIsExit4AndTheFilesStay)
{
    const QString folder = QFileInfo(mailPath("mail-failing")).filePath();
    QDir().mkpath(folder);
    const QString sendmail = fakeSendmail(folder);
    const QString pdf = QDir(folder).filePath("kept.pdf");
    // The transport's own exit code, 75, has to appear in the message, while the tool itself exits
    // with 4.
    const MailRun r = report({"--pdf", pdf, "--mail-to", "a@plant.example"}, sendmail,
                             {"FAKE_SENDMAIL_EXIT=75", "FAKE_SENDMAIL_SAYS=queue file write error"});
    EXPECT_EQ(r.code, 4);
    EXPECT_TRUE(r.err.contains("the report was not mailed")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("(exit 75): queue file write error")) << r.err.toStdString();
    ASSERT_TRUE(QFileInfo::exists(pdf));
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // A PDF ends with this marker, so a file cut short would fail here; trimming allows for a
    // final line break.
    EXPECT_TRUE(f.readAll().trimmed().endsWith("%%EOF"));
    // The summary is still printed on stdout although the mailing failed, so a caller can find the
    // file.
    EXPECT_TRUE(r.out.contains("file: " + pdf)) << r.out.toStdString();

    // A transport that is not there at all.
    const MailRun missing = report({"--pdf", pdf, "--mail-to", "a@plant.example"}, folder + "/no-such-sendmail");
    EXPECT_EQ(missing.code, 4);
    EXPECT_TRUE(missing.err.contains("cannot run " + folder + "/no-such-sendmail")) << missing.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(pdf));
}
