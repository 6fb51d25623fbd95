// est026-report against a server that fails under it: the session killed,
// the server stopped (fast, immediate), the network gone while the report
// statement runs, and a server that is down or out of reach when the run
// starts.  Each ends the tool with one line naming the cause in the
// language asked for, no file, soon after the fault; the server back, the
// next run writes its file.
#include "faults.h"

#include "db/error.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>

namespace {

using faults::Server;

QStringList pdfArgs(const QString& folder, int language)
{
    // Analytic: the statement reads the suppliers, which the faults hold.
    return {"--pdf", folder + "/estoque.pdf", "--analytic", "--language", QString::number(language)};
}

faults::ToolRun tool(Server& s, const std::string& database, const QStringList& args,
                     const std::function<void(const std::function<void()>&)>& during = {})
{
    return faults::runTool(database, s.user(), s.password(), s.rolePassword(), args, during);
}

// One line on stderr: the fault's words in the language.
void expectWords(const faults::ToolRun& r, const std::set<db::Fault>& causes, int language)
{
    const QString line = r.err.trimmed();
    EXPECT_FALSE(line.contains('\n')) << r.err.toStdString();
    bool named = false;
    for (db::Fault f : causes) named = named || line.contains(QString::fromStdString(db::faultText(f, language)));
    EXPECT_TRUE(named) << r.err.toStdString();
    EXPECT_FALSE(line.contains("ORA-")) << "a raw driver text: " << r.err.toStdString();
}

} // namespace

TEST(ToolOnServerFaults, AFaultDuringTheStatementEndsTheRunWithItsCauseAndNoFile)
{
    std::string why;
    Server* s = faults::server(why);
    if (!s) GTEST_SKIP() << "no private server: " << why;
    // Short probes on the address: a dead network is noticed in seconds.
    const std::string quick =
        s->uri("keepalives_idle=1&keepalives_interval=1&keepalives_count=2&tcp_user_timeout=3000");
    struct Case {
        const char* name;
        int language;
        std::function<void()> fault, mend;
        std::set<db::Fault> causes;
        bool network = false;
    };
    const Case cases[] = {
        {"session killed", 1, [&] { EXPECT_EQ(s->terminateReportSessions(), 1); }, [] {}, {db::Fault::SessionEnded}},
        {"server stopped (fast)", 2, [&] { s->stop("fast"); }, [&] { s->startAgain(); }, {db::Fault::SessionEnded}},
        {"server stopped (immediate)",
         3,
         [&] { s->stop("immediate"); },
         [&] { s->startAgain(); },
         {db::Fault::ServerStopping, db::Fault::ConnectionLost}},
        {"network gone", 1, [&] { s->cut(); }, [&] { s->mend(); }, {db::Fault::NoAnswer}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.network && !s->hasNetwork()) {
            std::printf("[ SKIPPED  ] %s: no network namespace on this machine\n", c.name);
            continue;
        }
        const QString folder = faults::freshFolder("tool-server");
        s->hold("\"NORVA_VEN\".\"ENTIDADE\"");
        const faults::ToolRun r = tool(*s, quick, pdfArgs(folder, c.language), [&](const auto& faultNow) {
            ASSERT_TRUE(s->reportWaits(std::chrono::seconds(60))) << "the report statement never waited";
            faultNow();
            c.fault();
        });
        s->release();
        c.mend();
        std::printf("%s: exit %d %s s after the fault began\n", c.name, r.code, faults::seconds(r.seconds).c_str());
        EXPECT_EQ(r.code, 4) << r.err.toStdString();
        expectWords(r, c.causes, c.language);
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        EXPECT_TRUE(faults::filesIn(folder).isEmpty()) << faults::filesIn(folder).join(' ').toStdString();
        EXPECT_LT(r.seconds, 30.0);
        // The server back: the next run writes its file.
        const faults::ToolRun next = tool(*s, quick, pdfArgs(folder, c.language));
        EXPECT_EQ(next.code, 0) << next.err.toStdString();
        EXPECT_EQ(faults::filesIn(folder), QStringList{"estoque.pdf"});
    }
}

TEST(ToolOnServerFaults, AServerDownOrOutOfReachAtTheStartIsExit1WithItsCause)
{
    std::string why;
    Server* s = faults::server(why);
    if (!s) GTEST_SKIP() << "no private server: " << why;
    const std::string database = s->uri("connect_timeout=2");
    struct Case {
        const char* name;
        int language;
        std::function<void()> fault, mend;
        bool network = false;
    };
    const Case cases[] = {
        {"server down", 3, [&] { s->stop("fast"); }, [&] { s->startAgain(); }},
        {"network gone", 2, [&] { s->cut(); }, [&] { s->mend(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.network && !s->hasNetwork()) {
            std::printf("[ SKIPPED  ] %s: no network namespace on this machine\n", c.name);
            continue;
        }
        const QString folder = faults::freshFolder("tool-down");
        c.fault();
        const faults::ToolRun r = tool(*s, database, pdfArgs(folder, c.language));
        c.mend();
        std::printf("%s at the start: exit %d after %s s\n", c.name, r.code, faults::seconds(r.seconds).c_str());
        EXPECT_EQ(r.code, 1) << r.err.toStdString();
        const QString line = r.err.trimmed();
        EXPECT_FALSE(line.contains('\n')) << r.err.toStdString();
        EXPECT_TRUE(line.startsWith(
            QString::fromStdString("est026-report: " + db::faultText(db::Fault::Unreachable, c.language))))
            << r.err.toStdString();
        EXPECT_TRUE(faults::filesIn(folder).isEmpty());
        EXPECT_LT(r.seconds, 30.0);
    }
}
