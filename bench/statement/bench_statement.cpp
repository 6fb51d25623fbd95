// Time of the report statement through the database layer against the same
// statement hand-written for SQLite and run by the sqlite3 library directly
// on the same file, on a demo ERP database of 1,000,000 boxes.
//
//   est026-bench-statement [--boxes N] [--repeat R] [--dir D]
//
// The database (and a settings file with its generated credentials, mode
// 0600) is created once and kept under D (default: the build tree's
// bench-data folder).  The layer's run is what the report does: the stored
// text, every section switched off and the typical ones switched on, the
// parameters bound, the statement opened and every row fetched.  The plain
// run prepares the SQLite text, binds, steps every row and reads every
// column; it reads the value per kilogram the database keeps with each box,
// as the layer does (its connection has the ERP's server routines
// registered all the same).  Target: the layer adds under 10%.
#include "bench/support/report_statement.h"
#include "db/db.h"
#include "db/settings.h"
#include "erp/erp_server.h"
#include "erp/server_internal.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <time.h>

#ifndef EST026_BENCH_DIR
#define EST026_BENCH_DIR "bench-data"
#endif

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {


struct Figures {
    double seconds = 0;
    double cpu = 0; // the process's processor time: what other work on the machine does not add
    long rows = 0;
    long boxes = 0;
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

Figures runLayer(db::Query& q, db::DateTime hoje)
{
    const auto t0 = Clock::now();
    const double c0 = cpuSeconds();
    bench::prepareTypicalStatement(q, hoje);
    q.open();
    Figures f;
    const int nf = q.fieldCount();
    db::Field& caixas = q.fieldByName("CAIXAS");
    for (q.first(); !q.eof(); q.next()) {
        for (int i = 0; i < nf; ++i) (void)q.field(i).value();
        f.boxes += caixas.asInteger();
        ++f.rows;
    }
    f.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    f.cpu = cpuSeconds() - c0;
    return f;
}

Figures runPlain(sqlite3* h, db::DateTime hoje)
{
    const auto t0 = Clock::now();
    const double c0 = cpuSeconds();
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, bench::kPlainSql, -1, &st, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string("plain statement: ") + sqlite3_errmsg(h));
    bench::bindPlainStatement(st, hoje, false);
    Figures f;
    const int nc = sqlite3_column_count(st);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        bench::readPlainRow(st, nc);
        f.boxes += sqlite3_column_int64(st, 13);
        ++f.rows;
    }
    if (rc != SQLITE_DONE) {
        std::string e = sqlite3_errmsg(h);
        sqlite3_finalize(st);
        throw std::runtime_error("plain statement: " + e);
    }
    sqlite3_finalize(st);
    f.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    f.cpu = cpuSeconds() - c0;
    return f;
}

} // namespace

int main(int argc, char** argv)
{
    long boxes = 1000000;
    int repeat = 5;
    fs::path dir = EST026_BENCH_DIR;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--boxes" && i + 1 < argc)
            boxes = std::stol(argv[++i]);
        else if (a == "--repeat" && i + 1 < argc)
            repeat = std::max(1, std::stoi(argv[++i]));
        else if (a == "--dir" && i + 1 < argc)
            dir = argv[++i];
        else {
            std::cerr << "usage: est026-bench-statement [--boxes N] [--repeat R] [--dir D]\n";
            return 2;
        }
    }
    try {
        fs::create_directories(dir);
        const fs::path dbPath = dir / ("erp-" + std::to_string(boxes) + ".db");
        const fs::path iniPath = dir / ("erp-" + std::to_string(boxes) + ".ini");
        ::setenv("EST026_SETTINGS", iniPath.c_str(), 1);
        for (const char* v : {"EST026_SERVER_NAME", "EST026_USER_NAME", "EST026_PASSWORD", "EST026_ROLE_PASSWORD"})
            ::unsetenv(v);
        if (!fs::exists(dbPath) || !fs::exists(iniPath)) {
            std::cout << "creating " << dbPath.string() << " (" << boxes << " boxes, once)..." << std::endl;
            fs::remove(dbPath);
            erp::writeDemoSettings(iniPath.string(), dbPath.string(), true);
            const db::Settings s = db::loadSettings();
            erp::DemoOptions o;
            o.boxes = boxes;
            o.userName = s.userName;
            o.password = s.password;
            o.rolePassword = s.rolePassword;
            erp::createDemoDatabase(dbPath.string(), o);
        }
        const db::Settings s = db::loadSettings();

        erp::installServer();
        db::Database database("Data_Base");
        db::ParamList p = db::connectionParams(s);
        p.setValue("SERVER NAME", dbPath.string());
        database.setParams(p);
        database.open();
        db::Query q("Data_Base");

        sqlite3* h = nullptr;
        if (sqlite3_open_v2(dbPath.c_str(), &h, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open the database file");
        erp::server::initConnection(h, s.userName, s.password);

        const db::DateTime hoje = db::localNow();
        // One warm-up each (file cache, cost cache), then alternate.
        const Figures wl = runLayer(q, hoje);
        const Figures wp = runPlain(h, hoje);
        if (wl.rows != wp.rows || wl.boxes != wp.boxes) {
            std::cerr << "results differ: layer " << wl.rows << " rows / " << wl.boxes << " boxes, plain " << wp.rows
                      << " rows / " << wp.boxes << " boxes\n";
            return 1;
        }
        std::vector<double> tl, tp, cl, cp;
        for (int i = 0; i < repeat; ++i) {
            const Figures l = runLayer(q, hoje);
            const Figures p = runPlain(h, hoje);
            tl.push_back(l.seconds);
            tp.push_back(p.seconds);
            cl.push_back(l.cpu);
            cp.push_back(p.cpu);
        }
        erp::server::finalizeConnection(h);
        sqlite3_close(h);

        const double ml = median(tl), mp = median(tp);
        const double bl = *std::min_element(tl.begin(), tl.end()), bp = *std::min_element(tp.begin(), tp.end());
        // Best of the runs: other work on the machine only ever adds time.
        const double ratio = bl / bp;
        std::printf("report statement, %ld boxes in the file, %ld result rows, %ld boxes in stock\n", boxes, wl.rows,
                    wl.boxes);
        std::printf("  through the layer : best %.3f s, median %.3f s (%d runs)\n", bl, ml, repeat);
        std::printf("  plain sqlite3     : best %.3f s, median %.3f s (%d runs)\n", bp, mp, repeat);
        std::printf("  median ratio %.3f\n", ml / mp);
        std::printf("  processor time    : layer best %.3f s, plain best %.3f s (ratio %.3f)\n",
                    *std::min_element(cl.begin(), cl.end()), *std::min_element(cp.begin(), cp.end()),
                    *std::min_element(cl.begin(), cl.end()) / *std::min_element(cp.begin(), cp.end()));
        std::printf("RATIO layer/plain (best of %d) = %.3f  (layer adds %+.1f%%; target under +10%%: %s)\n", repeat,
                    ratio, (ratio - 1) * 100, ratio < 1.10 ? "MET" : "NOT MET");
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "est026-bench-statement: " << e.what() << "\n";
        return 1;
    }
}
