// The report statement on the PostgreSQL server: through the database layer
// (the stored text, the sections switched as the report does for its
// typical filters, parameters bound, every row and value fetched) against
// the same translated statement with the same values run by psql directly
// on the same server (rows written to /dev/null).  Best of the runs for
// each; the two must give the same number of rows.
//
//   est026-bench-server --database URI --admin ADMIN_URI [--repeat R]
//
// The layer connects as the settings' ERP user; psql as the administrator of
// ADMIN_URI (password from libpq's password file).  Prints the figures and a
// last line "ratio N.NN".
#include "bench/support/report_statement.h"
#include "db/db.h"
#include "db/driver.h"
#include "db/settings.h"

#include "text/numbers.h"
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Run {
    double seconds = 0;
    long rows = 0;
};

Run runLayer(db::Query& q, db::DateTime today)
{
    const auto t0 = Clock::now();
    bench::prepareTypicalStatement(q, today);
    q.open();
    Run r;
    const int nf = q.fieldCount();
    for (q.first(); !q.eof(); q.next()) {
        for (int i = 0; i < nf; ++i) (void)q.field(i).value();
        ++r.rows;
    }
    r.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    return r;
}

std::string literal(const std::optional<std::string>& v)
{
    if (!v) return "NULL";
    std::string s = "'";
    for (char c : *v) {
        if (c == '\'') s += '\'';
        s += c;
    }
    return s + "'";
}

// Runs the translated statement `repeat` times in one psql session; the
// execution times psql reports, in seconds.
std::vector<double> runPsql(const std::string& adminUri, const db::Connection::Sent& st, int repeat, long& rows)
{
    char dir[] = "/tmp/est026-psql-XXXXXX";
    if (!::mkdtemp(dir)) throw std::runtime_error("mkdtemp failed");
    const std::string script = std::string(dir) + "/run.sql", out = std::string(dir) + "/out.txt";
    {
        std::ofstream f(script);
        f << "\\set ON_ERROR_STOP 1\n";
        f << "SELECT ora_session_start();\n"; // the session objects the statement names
        f << "PREPARE est026_q AS " << st.text << ";\n";
        std::string args;
        for (size_t i = 0; i < st.values.size(); ++i) args += (i ? ", " : "") + literal(st.values[i]);
        const std::string exec = st.values.empty() ? "EXECUTE est026_q;\n" : "EXECUTE est026_q(" + args + ");\n";
        f << "\\o /dev/null\n" << exec << "\\o\n"; // warm-up, untimed
        f << "CREATE TEMP TABLE est026_rows AS " << exec;
        f << "SELECT 'rows ' || COUNT(*) FROM est026_rows;\n";
        f << "\\timing on\n\\o /dev/null\n";
        for (int i = 0; i < repeat; ++i) f << exec;
    }
    const std::string cmd =
        "psql -X -q -A -t -v ON_ERROR_STOP=1 -d '" + adminUri + "' -f '" + script + "' > '" + out + "' 2>&1";
    const int rc = std::system(cmd.c_str());
    std::ifstream in(out);
    std::string line, all;
    std::vector<double> times;
    const std::regex timeRe(R"(^Time: ([0-9.]+) ms)");
    while (std::getline(in, line)) {
        all += line + "\n";
        std::smatch m;
        if (std::regex_search(line, m, timeRe))
            times.push_back(text::readDecimal(m[1].str()).value() / 1000.0);
        else if (line.rfind("rows ", 0) == 0)
            rows = std::stol(line.substr(5));
    }
    std::remove(script.c_str());
    std::remove(out.c_str());
    ::rmdir(dir);
    if (rc != 0 || times.size() != static_cast<size_t>(repeat)) throw std::runtime_error("psql failed:\n" + all);
    return times;
}

} // namespace

int main(int argc, char** argv)
{
    std::string target, admin;
    int repeat = 5;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--database" && i + 1 < argc)
            target = argv[++i];
        else if (a == "--admin" && i + 1 < argc)
            admin = argv[++i];
        else if (a == "--repeat" && i + 1 < argc)
            repeat = std::max(1, std::atoi(argv[++i]));
        else
            target.clear(), i = argc;
    }
    if (target.empty() || admin.empty()) {
        std::cerr << "usage: est026-bench-server --database URI --admin ADMIN_URI [--repeat R]\n";
        return 2;
    }
    try {
        db::markProcessNotDumpable();
        const db::Settings s = db::loadSettings();
        db::Database database("Data_Base");
        db::ParamList p = db::connectionParams(s);
        p.setValue("SERVER NAME", target);
        database.setParams(p);
        database.open();
        db::Query q("Data_Base");
        const db::DateTime today = std::floor(db::localNow());

        const Run warm = runLayer(q, today);
        bench::prepareTypicalStatement(q, today);
        std::vector<db::BoundParam> bound;
        for (int i = 0; i < q.paramCount(); ++i) {
            const db::Param& p = q.param(i);
            bound.push_back(db::BoundParam{p.name(), p.type(), p.value()});
        }
        const db::Connection::Sent st = database.connection()->describe(q.sqlText(), bound);
        long psqlRows = -1;
        std::vector<double> tl, tp;
        for (int i = 0; i < repeat; ++i) tl.push_back(runLayer(q, today).seconds);
        tp = runPsql(admin, st, repeat, psqlRows);
        if (psqlRows != warm.rows) {
            std::cerr << "results differ: layer " << warm.rows << " rows, psql " << psqlRows << " rows\n";
            return 1;
        }
        const double bl = *std::min_element(tl.begin(), tl.end()), bp = *std::min_element(tp.begin(), tp.end());
        std::printf("report statement on the server, %ld result rows\n", warm.rows);
        std::printf("  through the layer : best %.3f s of %d\n", bl, repeat);
        std::printf("  psql directly     : best %.3f s of %d\n", bp, repeat);
        std::printf("ratio %.2f\n", bl / bp);
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "bench: " << e.what() << "\n";
        return 1;
    }
}
