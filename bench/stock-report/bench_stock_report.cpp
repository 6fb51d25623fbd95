// The stock report from the preview click to the first page ready on screen,
// against the report statement alone run by the sqlite3 library on the same
// database file.
//
//   est026-bench-stock-report create DB INI BOXES
//       makes the demo database (and its settings, mode 0600) when missing
//   est026-bench-stock-report measure DB INI [REPEAT]
//       one process: for the synthetic and the analytic option, REPEAT times
//       each (default 3), the two sides taking turns:
//         report: the report window's preview click (B_Visualiza through the
//                 form's guard: the whole run, the statement, the layout)
//                 until page 1 is drawn in the preview's page viewer;
//         plain:  the same statement hand-written for SQLite, prepared,
//                 bound, every row stepped and every column read.
//       Prints "mode=... report_s=... plain_s=... rows=..." per option (best
//       of the runs: other work on the machine only ever adds time); then
//       the same for the ageing report (the window's ageing box checked,
//       default bands) against the synthetic plain statement, as
//       "ageing report_s=... plain_s=... rows=..."; the same for the
//       comparison (the stock 30 days ago compared with today's: two
//       base-date positions generated and read) against one base-date
//       position made plainly (the ERP's generation through its SQL
//       function and the report statement over the base-date view), as
//       "comparison report_s=... plain_s=... rows=..."; and "peak_kb=..." (the
//       process's peak resident memory over the stock report's runs).
#include "bench/support/report_statement.h"
#include "db/db.h"
#include "db/settings.h"
#include "erp/erp_server.h"
#include "erp/server_internal.h"
#include "kit/DateEdit.h"
#include "print/U_Preview.h"
#include "report/report.h"
#include "report/viewer.h"
#include "reports/U_REstoqueFisicoValorizadoQuelmar.h"
#include "ui/messages.h"
#include "ui/modal.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPixmap>

#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

struct Plain {
    double seconds = 0;
    long rows = 0;
};

Plain runPlain(sqlite3* h, bool analytic)
{
    const auto t0 = Clock::now();
    const double hoje = db::localNow();
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, bench::kPlainSql, -1, &st, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string("plain statement: ") + sqlite3_errmsg(h));
    bench::bindPlainStatement(st, hoje, analytic);
    Plain p;
    const int nc = sqlite3_column_count(st);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        bench::readPlainRow(st, nc);
        ++p.rows;
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) throw std::runtime_error("plain statement failed");
    p.seconds = since(t0);
    return p;
}

// One base-date position, plainly: the ERP's generation at `date` (its
// routine, every warehouse) and the report statement over the base-date
// view (no shipped or cancelled condition there), as kPlainSql otherwise.
Plain runPlainAtBaseDate(sqlite3* h, double date)
{
    static const std::string sql = [] {
        std::string t = bench::kPlainSql;
        auto replace = [&t](const std::string& from, const std::string& to) {
            const auto at = t.find(from);
            if (at == std::string::npos) throw std::runtime_error("plain statement: no \"" + from + "\"");
            t.replace(at, from.size(), to);
        };
        replace("FROM NORVA__V_POSICAO_ETIQUETA V", "FROM temp.NORVA__V_POSICAO_ETIQUETA_DBASE V");
        replace("WHERE V.CANCELADO = 0\n           AND V.EXPEDIDO = 0\n           AND ", "WHERE ");
        return t;
    }();
    const auto t0 = Clock::now();
    sqlite3_stmt* gen = nullptr;
    if (sqlite3_prepare_v2(h, "SELECT NORVA_PCP__PKG_LOTE_ENTRADA_DTBASE__GERAR_ESTOQUE_DATA_BASE(0, ?1)", -1, &gen,
                           nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string("base-date generation: ") + sqlite3_errmsg(h));
    sqlite3_bind_double(gen, 1, date);
    const int rcGen = sqlite3_step(gen);
    sqlite3_finalize(gen);
    if (rcGen != SQLITE_ROW) throw std::runtime_error(std::string("base-date generation: ") + sqlite3_errmsg(h));
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string("plain statement at a base date: ") + sqlite3_errmsg(h));
    bench::bindPlainStatement(st, db::localNow(), false);
    Plain p;
    const int nc = sqlite3_column_count(st);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        bench::readPlainRow(st, nc);
        ++p.rows;
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) throw std::runtime_error("plain statement at a base date failed");
    p.seconds = since(t0);
    return p;
}

struct Shown {
    double seconds = 0;
    long rows = 0;
    int pages = 0;
};

// The preview click: the window's guarded run; the preview window's page
// viewer generates the report (what entering its page box does) and draws
// page 1.
Shown runReport(TF_REstoqueFisicoValorizadoQuelmar& w, bool analytic)
{
    w.rdgOpcoesAnaliticoSintetico->SetItemIndex(analytic ? 1 : 0);
    Shown s;
    Clock::time_point t0;
    w.MostraPrevia = [&](report::Report& r) {
        TF_Preview preview(&w);
        preview.ppViewer1->resize(900, 1200);
        preview.ppViewer1->setReport(&r);
        preview.NumEdit1Enter(preview.NumEdit1);
        const QPixmap page = preview.ppViewer1->viewport()->grab(); // page 1 painted
        s.seconds = since(t0);
        s.pages = r.pageCount();
        if (page.isNull() || preview.ppViewer1->currentPage() != 1) throw std::runtime_error("page 1 was not shown");
        preview.ppViewer1->setReport(nullptr);
    };
    t0 = Clock::now();
    w.B_Visualiza->click();
    if (s.seconds == 0) throw std::runtime_error("the preview was not reached");
    s.rows = w.ckbFaixasIdade->isChecked() ? static_cast<long>(w.idade()->produtos())
        : w.comparacao()                   ? static_cast<long>(w.comparacao()->linhas.size())
                                           : static_cast<long>(w.Q_Linha->recordCount());
    return s;
}

long peakKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

int create(const fs::path& dbPath, const fs::path& iniPath, long boxes)
{
    if (fs::exists(dbPath) && fs::exists(iniPath)) return 0;
    std::printf("creating %s (%ld boxes, once)...\n", dbPath.c_str(), boxes);
    std::fflush(stdout);
    fs::remove(dbPath);
    fs::create_directories(dbPath.parent_path());
    erp::writeDemoSettings(iniPath.string(), dbPath.string(), true);
    ::setenv("EST026_SETTINGS", iniPath.c_str(), 1);
    const db::Settings s = db::loadSettings();
    erp::DemoOptions o;
    o.boxes = boxes;
    o.userName = s.userName;
    o.password = s.password;
    o.rolePassword = s.rolePassword;
    erp::createDemoDatabase(dbPath.string(), o);
    return 0;
}

int measure(int argc, char** argv, const fs::path& dbPath, const fs::path& iniPath, int repeat)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::setenv("EST026_SETTINGS", iniPath.c_str(), 1);
    for (const char* v : {"EST026_SERVER_NAME", "EST026_USER_NAME", "EST026_PASSWORD", "EST026_ROLE_PASSWORD"})
        ::unsetenv(v);
    const db::Settings s = db::loadSettings();
    erp::installServer();
    db::Database database("Data_Base");
    db::ParamList p = db::connectionParams(s);
    p.setValue("SERVER NAME", dbPath.string());
    database.setParams(p);
    database.open();
    {
        db::Query q("Data_Base");
        q.setSqlText("BEGIN NORVA.PKG_NORVA.SET_EMPRESA(1); END;");
        q.execSql();
    }
    sqlite3* h = nullptr;
    if (sqlite3_open_v2(dbPath.c_str(), &h, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot open the database file");
    erp::server::initConnection(h, s.userName, s.password);

    ui::MessageScript messages;
    messages.onShow = [](const ui::ShownMessage& m) {
        std::fprintf(stderr, "%s: %s\n", m.title.c_str(), m.text.c_str());
    };
    TF_REstoqueFisicoValorizadoQuelmar w;
    w.FormShow();
    // Every warehouse of the company, every chamber's boxes.
    w.Edt_Almoxarifado->setText("0");
    w.SaiDoCampo(w.Edt_Almoxarifado);
    w.chkListarSomenteCaixasDisponivel->setChecked(false);
    w.ckbListarCaixasProducaoBloqueada->setChecked(false);

    for (bool analytic : {false, true}) {
        // Warm-up of both sides (file cache, cost cache), then alternate.
        Shown best = runReport(w, analytic);
        Plain plain = runPlain(h, analytic);
        if (best.rows != plain.rows)
            throw std::runtime_error("the report read " + std::to_string(best.rows) + " rows, the plain statement " +
                                     std::to_string(plain.rows));
        best.seconds = 1e300;
        plain.seconds = 1e300;
        for (int i = 0; i < repeat; ++i) {
            const Shown r = runReport(w, analytic);
            if (r.seconds < best.seconds) best = r;
            plain.seconds = std::min(plain.seconds, runPlain(h, analytic).seconds);
        }
        std::printf("mode=%s report_s=%.4f plain_s=%.4f rows=%ld pages=%d\n", analytic ? "analytic" : "synthetic",
                    best.seconds, plain.seconds, best.rows, best.pages);
        std::fflush(stdout);
    }
    const long peak = peakKb(); // of the stock report's runs
    {
        // The ageing report (one row a product) against the report statement.
        w.ckbFaixasIdade->setChecked(true);
        Shown best = runReport(w, false);
        Plain plain = runPlain(h, false);
        best.seconds = 1e300;
        plain.seconds = 1e300;
        for (int i = 0; i < repeat; ++i) {
            const Shown r = runReport(w, false);
            if (r.seconds < best.seconds) best = r;
            plain.seconds = std::min(plain.seconds, runPlain(h, false).seconds);
        }
        w.ckbFaixasIdade->setChecked(false);
        std::printf("ageing report_s=%.4f plain_s=%.4f rows=%ld pages=%d\n", best.seconds, plain.seconds, best.rows,
                    best.pages);
        std::fflush(stdout);
    }
    {
        // The comparison: the stock 30 days ago against today's, every
        // warehouse.  Labels that went out without an exit date stop a
        // base-date run; the plant's few recent ones get theirs.
        sqlite3_exec(h,
                     "UPDATE NORVA_PCP__LOTE_ENTRADA SET DATA_MOVIMENTACAO_SAIDA = DATA_PRODUCAO + 1"
                     " WHERE (EXPEDIDO = 1 OR CANCELADO = 1) AND DATA_MOVIMENTACAO_SAIDA IS NULL",
                     nullptr, nullptr, nullptr);
        const double hoje = std::floor(db::localNow());
        w.ckbDataBase->setChecked(true);
        w.edtDataBase->SetDate(hoje - 30);
        w.ckbCompararCom->setChecked(true);
        w.edtDataComparacao->SetDate(hoje);
        w.ckbListarCaixasProducaoBloqueada->setChecked(false); // as the plain statement
        Shown best = runReport(w, false);
        Plain plain = runPlainAtBaseDate(h, hoje - 30);
        best.seconds = 1e300;
        plain.seconds = 1e300;
        for (int i = 0; i < repeat; ++i) {
            const Shown r = runReport(w, false);
            if (r.seconds < best.seconds) best = r;
            plain.seconds = std::min(plain.seconds, runPlainAtBaseDate(h, hoje - 30).seconds);
        }
        w.ckbDataBase->setChecked(false);
        std::printf("comparison report_s=%.4f plain_s=%.4f rows=%ld pages=%d\n", best.seconds, plain.seconds, best.rows,
                    best.pages);
        std::fflush(stdout);
    }
    erp::server::finalizeConnection(h);
    sqlite3_close(h);
    std::printf("peak_kb=%ld\n", peak);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        const std::string cmd = argc > 1 ? argv[1] : "";
        if (cmd == "create" && argc == 5) return create(argv[2], argv[3], std::stol(argv[4]));
        if (cmd == "measure" && (argc == 4 || argc == 5))
            return measure(argc, argv, argv[2], argv[3], argc == 5 ? std::max(1, std::stoi(argv[4])) : 3);
        std::fprintf(stderr,
                     "usage: est026-bench-stock-report create DB INI BOXES\n"
                     "       est026-bench-stock-report measure DB INI [REPEAT]\n");
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "est026-bench-stock-report: %s\n", e.what());
        return 1;
    }
}
