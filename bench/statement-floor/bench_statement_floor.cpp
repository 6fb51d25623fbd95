// The report statement through the database layer against a bare scan of the
// same boxes (SELECT COUNT(*), SUM(PESO) over the box table, through the
// same layer), on one ERP database: a SQLite file or a PostgreSQL server.
//
//   est026-bench-statement-floor --database PATH|URI [--repeat R] [--plans DIR]
//
// --plans DIR (a server only) also writes DIR/defaults.sql and
// DIR/analytic.sql: each statement as the driver sends it, with its values
// and the driver's session settings, under EXPLAIN (ANALYZE, BUFFERS,
// VERBOSE), for psql as the administrator.
//
// The settings (user and password) come from EST026_SETTINGS.  The
// statement runs as the report window prepares it, for the window's
// defaults (company 1 and its default warehouse, synthetic) and for every
// company analytic, best of R runs each, every row and field read.  Prints
// one line per run kind and then
//   bare B           the bare scan's best time (seconds)
//   defaults D       the window's defaults' best time (seconds)
//   analytic A       every company analytic's best time (seconds)
//   statement S      the statements' best times added up (seconds)
//   memory M         the process's peak resident memory (MB)
#include "db/db.h"
#include "db/driver.h"
#include "db/pg_dialect.h"
#include "db/settings.h"
#include "erp/erp_server.h"
#include "reports/EstoqueFiltro.h"
#include "reports/q_linha_preparo.h"
#include "reports/q_linha_sql.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Run {
    double seconds = 0;
    long rows = 0;
    double boxes = 0;
};

// Best of `repeat` runs of `once`.
Run best(int repeat, const std::function<Run()>& once)
{
    Run b;
    for (int i = 0; i < repeat; ++i) {
        const Run r = once();
        if (i == 0 || r.seconds < b.seconds) b = r;
    }
    return b;
}

Run bareScan(db::Query& q)
{
    const auto t0 = Clock::now();
    q.close();
    q.setSqlText("SELECT COUNT(*) CAIXAS, SUM(PESO) PESO FROM NORVA_PCP.LOTE_ENTRADA");
    q.open();
    Run r;
    r.boxes = q.fieldByName("CAIXAS").asFloat();
    (void)q.fieldByName("PESO").asFloat();
    r.rows = 1;
    r.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    return r;
}

Run statement(db::Query& q, const est026::EstoqueFiltro& f, db::DateTime agora)
{
    const auto t0 = Clock::now();
    q.close();
    q.setSql(QLinhaSql());
    est026::QLinhaParametros(q, f, [agora] { return agora; });
    est026::QLinhaSecoesDoFiltro(q, f);
    q.open();
    Run r;
    const int nf = q.fieldCount();
    db::Field& caixas = q.fieldByName("CAIXAS");
    for (q.first(); !q.eof(); q.next()) {
        for (int i = 0; i < nf; ++i) (void)q.field(i).value();
        r.boxes += caixas.asFloat();
        ++r.rows;
    }
    r.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    return r;
}

// The statement of the filters `f` as the driver would send it, under
// EXPLAIN, with the session settings and objects it runs with: a psql script.
void writePlan(db::Database& database, db::Query& q, const est026::EstoqueFiltro& f, db::DateTime agora,
               const std::string& path)
{
    q.close();
    q.setSql(QLinhaSql());
    est026::QLinhaParametros(q, f, [agora] { return agora; });
    est026::QLinhaSecoesDoFiltro(q, f);
    std::vector<db::BoundParam> bound;
    for (int i = 0; i < q.paramCount(); ++i) {
        const db::Param& p = q.param(i);
        bound.push_back(db::BoundParam{p.name(), p.type(), p.value()});
    }
    const db::Connection::Sent st = database.connection()->describe(q.sqlText(), bound);
    auto literal = [](const std::optional<std::string>& v) {
        if (!v) return std::string("NULL");
        std::string s = "'";
        for (char c : *v) s += c == '\'' ? std::string("''") : std::string(1, c);
        return s + "'";
    };
    std::ofstream out(path);
    out << "\\set ON_ERROR_STOP 1\n";
    for (const auto& [name, value] : db::pg::sessionSettings())
        out << "SELECT set_config(" << literal(name) << ", " << literal(value) << ", false);\n";
    out << "SELECT ora_session_start();\n";
    out << "PREPARE est026_q AS " << st.text << ";\n";
    std::string args;
    for (size_t i = 0; i < st.values.size(); ++i) args += (i ? ", " : "") + literal(st.values[i]);
    out << "EXPLAIN (ANALYZE, BUFFERS, VERBOSE) EXECUTE est026_q" << (args.empty() ? "" : "(" + args + ")") << ";\n";
    if (!out) throw std::runtime_error("cannot write " + path);
}

double peakMegabytes()
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0) return static_cast<double>(std::stol(line.substr(6))) / 1024.0;
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::string database, plans;
    int repeat = 3;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--database" && i + 1 < argc)
            database = argv[++i];
        else if (a == "--repeat" && i + 1 < argc)
            repeat = std::max(1, std::stoi(argv[++i]));
        else if (a == "--plans" && i + 1 < argc)
            plans = argv[++i];
        else {
            std::cerr << "usage: est026-bench-statement-floor --database PATH|URI [--repeat R] [--plans DIR]\n";
            return 2;
        }
    }
    if (database.empty()) {
        std::cerr << "usage: est026-bench-statement-floor --database PATH|URI [--repeat R]\n";
        return 2;
    }
    try {
        erp::installServer();
        db::Database data("Data_Base");
        db::ParamList p = db::connectionParams(db::loadSettings());
        p.setValue("SERVER NAME", database);
        data.setParams(p);
        data.open();
        db::Query q("Data_Base");
        const db::DateTime agora = db::localNow();

        est026::EstoqueFiltro defaults; // the window's: company 1 and its default warehouse
        defaults.empresa = 1;
        defaults.almoxarifado = 1;
        est026::EstoqueFiltro analytic; // every company, by product and supplier
        analytic.opcao = 1;

        (void)statement(q, defaults, agora); // warm-up: file cache, prepared statements
        const Run bare = best(repeat, [&] { return bareScan(q); });
        const Run d = best(repeat, [&] { return statement(q, defaults, agora); });
        const Run a = best(repeat, [&] { return statement(q, analytic, agora); });
        std::printf("bare scan: %.3f s (%.0f boxes in the table)\n", bare.seconds, bare.boxes);
        std::printf("statement, the window's defaults: %.3f s, %ld rows, %.0f boxes in stock (%.2fx the scan)\n",
                    d.seconds, d.rows, d.boxes, d.seconds / bare.seconds);
        std::printf("statement, every company analytic: %.3f s, %ld rows, %.0f boxes in stock (%.2fx the scan)\n",
                    a.seconds, a.rows, a.boxes, a.seconds / bare.seconds);
        std::printf("bare %.4f\n", bare.seconds);
        std::printf("defaults %.4f\n", d.seconds);
        std::printf("analytic %.4f\n", a.seconds);
        std::printf("statement %.3f\n", d.seconds + a.seconds);
        std::printf("memory %.0f\n", peakMegabytes());
        if (!plans.empty()) {
            writePlan(data, q, defaults, agora, plans + "/defaults.sql");
            writePlan(data, q, analytic, agora, plans + "/analytic.sql");
        }
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "est026-bench-statement-floor: " << e.what() << "\n";
        return 1;
    }
}
