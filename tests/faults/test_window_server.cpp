// The report window when its server fails: a fault while the statement
// runs (the session killed, the server stopped, the network gone) or a
// server that is down when the run starts shows one message naming the
// cause in the user's language, closes the progress window and shows no
// preview; the window keeps its filters, and once the server is back the
// next run works on a connection opened again with the host's set-up.  A
// connection lost between a run's statements fails the run rather than
// going on in a new session without the run's keyed lists; a set-up that
// fails on the new connection fails the run too.  Cancelar still ends a
// run whose server went out of reach.
#include "faults.h"
#include "window.h"

#include "data/helpers.h"
#include "db/error.h"
#include "ui/progress.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <thread>

namespace {

using faults::Server;
using faults::WindowRun;

const char* const kSuppliers = "\"NORVA_VEN\".\"ENTIDADE\"";

std::string quickProbes(const Server& s)
{
    return s.uri("keepalives_idle=1&keepalives_interval=1&keepalives_count=2&tcp_user_timeout=3000&connect_timeout=3");
}

std::string trimmed(std::string t)
{
    while (!t.empty() && (t.back() == '\n' || t.back() == '\r')) t.pop_back();
    return t;
}

// The window's filters as the user left them.
std::string filters(TF_REstoqueFisicoValorizadoQuelmar& w)
{
    return w.edt_empresa->text().toStdString() + "|" + w.MemoSIF->toPlainText().toStdString() + "|" +
        std::to_string(w.rdgOpcoesAnaliticoSintetico->ItemIndex());
}

// The window set to the analytic report (its statement reads the
// suppliers) of two SIF numbers (keyed list 2).
void setFilters(TF_REstoqueFisicoValorizadoQuelmar& w)
{
    w.rdgOpcoesAnaliticoSintetico->SetItemIndex(1);
    w.MemoSIF->setPlainText("226\n1811");
}

void expectOneMessage(const WindowRun& r, const std::set<db::Fault>& causes, int language)
{
    EXPECT_TRUE(r.boxes.empty()) << (r.boxes.empty() ? "" : r.boxes.front());
    ASSERT_EQ(r.errors.size(), 1u);
    bool named = false;
    for (db::Fault f : causes) named = named || trimmed(r.errors.front()) == db::faultText(f, language);
    EXPECT_TRUE(named) << r.errors.front();
    EXPECT_EQ(r.previews, 0);
    EXPECT_FALSE(r.progressLeft);
}

Server* serverOrSkip()
{
    std::string why;
    Server* s = faults::server(why);
    if (!s) std::printf("no private server: %s\n", why.c_str());
    return s;
}

} // namespace

TEST(WindowOnServerFaults, AFaultDuringTheRunShowsItsCauseAndTheNextRunWorks)
{
    Server* s = serverOrSkip();
    if (!s) GTEST_SKIP() << "no private server";
    struct Case {
        const char* name;
        int language;
        std::function<void()> fault, mend;
        std::set<db::Fault> causes;
        bool network = false;
    };
    const Case cases[] = {
        {"session killed", 2, [&] { EXPECT_EQ(s->terminateReportSessions(), 1); }, [] {}, {db::Fault::SessionEnded}},
        {"server stopped (fast)", 1, [&] { s->stop("fast"); }, [&] { s->startAgain(); }, {db::Fault::SessionEnded}},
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
        WindowRun run(quickProbes(*s), s->user(), s->password(), s->rolePassword(), c.language);
        TF_REstoqueFisicoValorizadoQuelmar& w = run.window();
        setFilters(w);
        const std::string before = filters(w);
        s->hold(kSuppliers);
        run.preview([&] {
            ASSERT_TRUE(s->reportWaits(std::chrono::seconds(60))) << "the report statement never waited";
            run.faultNow();
            c.fault();
        });
        s->release();
        std::printf("%s: the window's message %s s after the fault began\n", c.name,
                    faults::seconds(run.seconds).c_str());
        expectOneMessage(run, c.causes, c.language);
        EXPECT_LT(run.seconds, 30.0);
        EXPECT_EQ(filters(w), before);
        EXPECT_TRUE(w.isVisible());
        c.mend();
        // The server back: the same window, the same filters, a preview.
        run.preview();
        EXPECT_TRUE(run.errors.empty()) << (run.errors.empty() ? "" : run.errors.front());
        EXPECT_TRUE(run.boxes.empty());
        EXPECT_EQ(run.previews, 1);
        EXPECT_GT(w.Q_Linha->recordCount(), 0);
    }
}

TEST(WindowOnServerFaults, AServerDownWhenTheRunStartsIsNamedAndTheNextRunWorks)
{
    Server* s = serverOrSkip();
    if (!s) GTEST_SKIP() << "no private server";
    WindowRun run(quickProbes(*s), s->user(), s->password(), s->rolePassword(), 3);
    setFilters(run.window());
    run.preview();
    ASSERT_EQ(run.previews, 1);
    const int rows = run.window().Q_Linha->recordCount();
    s->stop("fast");
    const auto started = std::chrono::steady_clock::now();
    run.preview();
    std::printf(
        "server down at the start of a run: the window's message after %s s\n",
        faults::seconds(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count()).c_str());
    expectOneMessage(run, {db::Fault::Unreachable}, 3);
    s->startAgain();
    run.preview();
    EXPECT_TRUE(run.errors.empty()) << (run.errors.empty() ? "" : run.errors.front());
    EXPECT_EQ(run.previews, 1);
    EXPECT_EQ(run.window().Q_Linha->recordCount(), rows);
}

TEST(WindowOnServerFaults, AConnectionEndedWhileIdleIsOpenedAgainWithTheHostsSetUp)
{
    Server* s = serverOrSkip();
    if (!s) GTEST_SKIP() << "no private server";
    WindowRun run(s->uri(), s->user(), s->password(), s->rolePassword(), 1);
    setFilters(run.window());
    run.preview();
    ASSERT_EQ(run.previews, 1);
    const int rows = run.window().Q_Linha->recordCount();
    const std::string pid = s->admin("SELECT pid FROM pg_stat_activity WHERE application_name = 'est026'");
    // The company of the session set to another one, then the session ended:
    // the new one is set up as the host's first one was (company 1).
    {
        db::Query q("Data_Base");
        q.setSqlText("BEGIN NORVA.PKG_NORVA.SET_EMPRESA(3); END;");
        q.execSql();
    }
    EXPECT_EQ(s->terminateReportSessions(), 1);
    run.preview();
    EXPECT_TRUE(run.errors.empty()) << (run.errors.empty() ? "" : run.errors.front());
    EXPECT_TRUE(run.boxes.empty());
    EXPECT_EQ(run.previews, 1);
    EXPECT_EQ(run.window().Q_Linha->recordCount(), rows);
    EXPECT_NE(s->admin("SELECT pid FROM pg_stat_activity WHERE application_name = 'est026'"), pid);
    EXPECT_EQ(EmpresaAtual().toInt32(), 1);
    db::Query roles("Data_Base");
    roles.setSqlText("SELECT ROLE FROM SESSION_ROLES");
    roles.open();
    EXPECT_EQ(roles.fieldByName("ROLE").asString(), "NORVA_USER");
}

TEST(WindowOnServerFaults, AConnectionLostBetweenTheRunsStatementsFailsTheRun)
{
    Server* s = serverOrSkip();
    if (!s) GTEST_SKIP() << "no private server";
    WindowRun run(s->uri(), s->user(), s->password(), s->rolePassword(), 1);
    TF_REstoqueFisicoValorizadoQuelmar& w = run.window();
    setFilters(w);
    run.preview();
    ASSERT_EQ(run.previews, 1);
    const int rows = w.Q_Linha->recordCount();
    // The keyed lists are filled; the session ends before the statement
    // is sent: in a new session the lists would be empty.
    auto beforeOpen = w.Q_Linha->beforeOpen;
    bool ended = false;
    w.Q_Linha->beforeOpen = [&](db::Query& q) {
        beforeOpen(q);
        if (!ended) ended = s->terminateReportSessions() == 1;
    };
    run.preview();
    w.Q_Linha->beforeOpen = beforeOpen;
    ASSERT_TRUE(ended);
    expectOneMessage(run, {db::Fault::SessionEnded, db::Fault::ConnectionLost}, 1);
    run.preview();
    EXPECT_TRUE(run.errors.empty()) << (run.errors.empty() ? "" : run.errors.front());
    EXPECT_EQ(run.previews, 1);
    EXPECT_EQ(w.Q_Linha->recordCount(), rows);
}

TEST(WindowOnServerFaults, ASetUpThatFailsOnTheNewConnectionFailsTheRun)
{
    Server* s = serverOrSkip();
    if (!s) GTEST_SKIP() << "no private server";
    WindowRun run(s->uri(), s->user(), s->password(), s->rolePassword(), 1);
    setFilters(run.window());
    run.preview();
    ASSERT_EQ(run.previews, 1);
    // The role's password changed on the server, then the session ended.
    const std::string hash =
        s->admin("SELECT \"SENHA_HASH\" FROM \"NORVA\".\"PAPEL\" WHERE \"NOME_PAPEL\" = 'NORVA_USER'");
    s->admin("UPDATE \"NORVA\".\"PAPEL\" SET \"SENHA_HASH\" = public.crypt('outra', public.gen_salt('bf', 4))");
    EXPECT_EQ(s->terminateReportSessions(), 1);
    run.preview();
    EXPECT_EQ(run.previews, 0);
    ASSERT_EQ(run.errors.size() + run.boxes.size(), 1u);
    const std::string shown = run.errors.empty() ? run.boxes.front() : run.errors.front();
    EXPECT_NE(shown.find("ORA-01979"), std::string::npos) << shown;
    // No session was left half set up.
    EXPECT_EQ(s->admin("SELECT count(*) FROM pg_stat_activity WHERE application_name = 'est026'"), "0");
    s->admin("UPDATE \"NORVA\".\"PAPEL\" SET \"SENHA_HASH\" = '" + hash + "'");
    run.preview();
    EXPECT_TRUE(run.errors.empty()) << (run.errors.empty() ? "" : run.errors.front());
    EXPECT_EQ(run.previews, 1);
}

TEST(WindowOnServerFaults, CancelarEndsARunWhoseServerIsOutOfReach)
{
    Server* s = serverOrSkip();
    if (!s) GTEST_SKIP() << "no private server";
    if (!s->hasNetwork()) GTEST_SKIP() << "no network namespace on this machine";
    // The driver's own probes (about 20 s): Cancelar must not wait for them.
    WindowRun run(s->uri(), s->user(), s->password(), s->rolePassword(), 1);
    setFilters(run.window());
    s->hold(kSuppliers);
    run.preview([&] {
        ASSERT_TRUE(s->reportWaits(std::chrono::seconds(60)));
        s->cut();
        run.faultNow();
        QMetaObject::invokeMethod(
            qApp,
            [&run] {
                if (ui::Progress* p = run.window().ProgressoDaExecucao()) p->cancel();
            },
            Qt::QueuedConnection);
    });
    s->release();
    s->mend();
    std::printf("Cancelar with the server out of reach: the run ended %s s later\n",
                faults::seconds(run.seconds).c_str());
    EXPECT_TRUE(run.errors.empty()) << (run.errors.empty() ? "" : run.errors.front());
    EXPECT_TRUE(run.boxes.empty());
    EXPECT_EQ(run.previews, 0);
    EXPECT_FALSE(run.progressLeft);
    EXPECT_LT(run.seconds, 10.0);
    run.preview();
    EXPECT_TRUE(run.errors.empty()) << (run.errors.empty() ? "" : run.errors.front());
    EXPECT_EQ(run.previews, 1);
}
