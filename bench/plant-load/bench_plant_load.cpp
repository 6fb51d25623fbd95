// The plant writing while reports run, on a PostgreSQL server.  A writer
// (the labelling line, as the database's administrator: the ERP's users
// write nothing) labels, moves and ships boxes as fast as it can, one
// change a transaction: first alone, then while N report sessions (each a
// process of its own, as the ERP user through the database layer) run the
// whole-plant analytic report in a loop.  Then the cost of the value upkeep
// on a box write: the writer again with the row triggers of the box and
// cost tables off, unless there are none (nothing is kept with the boxes,
// so a box write is the write without upkeep).
//
//   est026-bench-plant-load --database URI --admin URI [--seconds S] [--reports N]
//
// The ERP user comes from the settings (EST026_SETTINGS); the administrator
// from the admin URI and libpq's password file.  Last line:
//   plant load (1,000,000 boxes): writer keeps N.NN of its rate while 8 reports run; box write costs M.MMx a box write without the value upkeep
#include "db/db.h"
#include "db/settings.h"
#include "erp/erp_server.h"
#include "reports/EstoqueFiltro.h"
#include "reports/q_linha_preparo.h"
#include "reports/q_linha_sql.h"

#include <libpq-fe.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <random>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

class Admin {
public:
    explicit Admin(const std::string& uri)
    {
        c_ = PQconnectdb(uri.c_str());
        if (PQstatus(c_) != CONNECTION_OK) throw std::runtime_error(std::string("admin: ") + PQerrorMessage(c_));
    }
    ~Admin() { PQfinish(c_); }
    Admin(const Admin&) = delete;
    Admin& operator=(const Admin&) = delete;
    std::string value(const std::string& sql)
    {
        PGresult* r = PQexec(c_, sql.c_str());
        if (PQresultStatus(r) != PGRES_TUPLES_OK) {
            const std::string m = PQresultErrorMessage(r);
            PQclear(r);
            throw std::runtime_error(m);
        }
        std::string v = PQntuples(r) ? PQgetvalue(r, 0, 0) : "";
        PQclear(r);
        return v;
    }
    void run(const std::string& sql)
    {
        PGresult* r = PQexec(c_, sql.c_str());
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
        const std::string m = PQresultErrorMessage(r);
        PQclear(r);
        if (!ok) throw std::runtime_error(m);
    }
    PGconn* get() const { return c_; }

private:
    PGconn* c_;
};

// The labelling line: a new box, a box moved to another chamber and
// warehouse, a box shipped, in turn; each its own transaction.  Writes per
// second over `seconds`.
double writeRate(const std::string& adminUri, double seconds, long boxes)
{
    Admin a(adminUri);
    auto prepare = [&](const char* name, const char* sql, int n) {
        PGresult* r = PQprepare(a.get(), name, sql, n, nullptr);
        if (PQresultStatus(r) != PGRES_COMMAND_OK) {
            const std::string m = PQresultErrorMessage(r);
            PQclear(r);
            throw std::runtime_error(m);
        }
        PQclear(r);
    };
    prepare("label",
            "INSERT INTO \"NORVA_PCP\".\"LOTE_ENTRADA\" (\"NUMERO_CAIXA\", \"SEQUENCIAL_PRODUTO\", \"PESO\", "
            "\"QUANTIDADE\", \"CODIGO_ALMOXARIFADO\", \"ID_CAMARA\", \"CODIGO_SIF\", \"ESPECIE_MOVIMENTO\", "
            "\"DATA_PRODUCAO\") VALUES ($1::bigint, $2::integer, 18.5, 1, 1, 1, 226, 'PRD', localtimestamp(0))",
            2);
    prepare("move",
            "UPDATE \"NORVA_PCP\".\"LOTE_ENTRADA\" SET \"ID_CAMARA\" = $2::integer, \"CODIGO_ALMOXARIFADO\" = "
            "$3::integer WHERE \"NUMERO_CAIXA\" = $1::bigint",
            3);
    prepare("ship",
            "UPDATE \"NORVA_PCP\".\"LOTE_ENTRADA\" SET \"EXPEDIDO\" = 1, \"DATA_MOVIMENTACAO_SAIDA\" = "
            "localtimestamp(0) WHERE \"NUMERO_CAIXA\" = $1::bigint AND \"EXPEDIDO\" = 0",
            1);
    static long next = 0;
    if (next == 0) next = std::stol(a.value("SELECT MAX(\"NUMERO_CAIXA\") FROM \"NORVA_PCP\".\"LOTE_ENTRADA\"")) + 1;
    std::mt19937_64 rnd(static_cast<unsigned long>(next));
    long writes = 0;
    const auto t0 = Clock::now();
    const auto end = t0 + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        const std::string box = std::to_string(1000001 + static_cast<long>(rnd() % static_cast<unsigned long>(boxes)));
        PGresult* r = nullptr;
        switch (writes % 3) {
        case 0: {
            const std::string n = std::to_string(next++), product = std::to_string(501 + rnd() % 40);
            const char* v[] = {n.c_str(), product.c_str()};
            r = PQexecPrepared(a.get(), "label", 2, v, nullptr, nullptr, 0);
            break;
        }
        case 1: {
            // chambers 1 to 3 are warehouse 1's, chamber 4 warehouse 2's
            const bool second = rnd() % 2;
            const std::string chamber = std::to_string(second ? 4 : 1 + rnd() % 3), warehouse = second ? "2" : "1";
            const char* v[] = {box.c_str(), chamber.c_str(), warehouse.c_str()};
            r = PQexecPrepared(a.get(), "move", 3, v, nullptr, nullptr, 0);
            break;
        }
        default: {
            const char* v[] = {box.c_str()};
            r = PQexecPrepared(a.get(), "ship", 1, v, nullptr, nullptr, 0);
        }
        }
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        const std::string m = ok ? "" : PQresultErrorMessage(r);
        PQclear(r);
        if (!ok) throw std::runtime_error("box write: " + m);
        ++writes;
    }
    return static_cast<double>(writes) / std::chrono::duration<double>(Clock::now() - t0).count();
}

// One report session: the whole-plant analytic report in a loop until
// stopped (SIGTERM); its run count on the pipe.
volatile std::sig_atomic_t g_stop = 0;
[[noreturn]] void reportSession(const std::string& database, int out)
{
    std::signal(SIGTERM, [](int) { g_stop = 1; });
    long runs = 0;
    try {
        erp::installServer();
        db::Database data("Data_Base");
        db::ParamList p = db::connectionParams(db::loadSettings());
        p.setValue("SERVER NAME", database);
        data.setParams(p);
        data.open();
        db::Query q("Data_Base");
        est026::EstoqueFiltro analytic; // every company, by product and supplier
        analytic.opcao = 1;
        while (!g_stop) {
            q.close();
            q.setSql(QLinhaSql());
            est026::QLinhaParametros(q, analytic, [] { return db::localNow(); });
            est026::QLinhaSecoesDoFiltro(q, analytic);
            q.open();
            for (q.first(); !q.eof(); q.next()) (void)q.fieldByName("VALOR_TOTAL").asFloat();
            ++runs;
        }
    } catch (const std::exception& e) {
        if (!g_stop) std::cerr << "report session: " << e.what() << "\n";
    }
    const std::string n = std::to_string(runs) + "\n";
    (void)!::write(out, n.data(), n.size());
    ::_exit(0);
}

} // namespace

int main(int argc, char** argv)
{
    std::string database, admin;
    double seconds = 20;
    int reports = 8;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--database" && i + 1 < argc)
            database = argv[++i];
        else if (a == "--admin" && i + 1 < argc)
            admin = argv[++i];
        else if (a == "--seconds" && i + 1 < argc)
            seconds = std::max(1.0, std::stod(argv[++i])); // locale-safe: a count of seconds typed by the developer
        else if (a == "--reports" && i + 1 < argc)
            reports = std::max(1, std::stoi(argv[++i]));
        else {
            std::cerr << "usage: est026-bench-plant-load --database URI --admin URI [--seconds S] [--reports N]\n";
            return 2;
        }
    }
    if (database.empty() || admin.empty()) {
        std::cerr << "usage: est026-bench-plant-load --database URI --admin URI [--seconds S] [--reports N]\n";
        return 2;
    }
    try {
        long boxes = 0;
        int triggers = 0;
        {
            Admin a(admin);
            boxes = std::stol(a.value("SELECT COUNT(*) FROM \"NORVA_PCP\".\"LOTE_ENTRADA\""));
            triggers = std::stoi(a.value(
                "SELECT COUNT(*) FROM pg_catalog.pg_trigger WHERE NOT tgisinternal AND tgrelid IN "
                "('\"NORVA_PCP\".\"LOTE_ENTRADA\"'::regclass, '\"NORVA_CST\".\"CUSTO_PRODUTO_ACABADO\"'::regclass)"));
        }

        const double alone = writeRate(admin, seconds, boxes);
        std::printf("writer alone: %.1f box writes/s\n", alone);
        std::fflush(stdout);

        int pipeFds[2];
        if (::pipe(pipeFds) != 0) throw std::runtime_error("pipe");
        std::vector<pid_t> sessions;
        for (int i = 0; i < reports; ++i) {
            const pid_t pid = ::fork();
            if (pid < 0) throw std::runtime_error("fork");
            if (pid == 0) {
                ::close(pipeFds[0]);
                reportSession(database, pipeFds[1]);
            }
            sessions.push_back(pid);
        }
        ::close(pipeFds[1]);
        ::sleep(3); // the sessions connected and in their first statement
        const auto t0 = Clock::now();
        const double loaded = writeRate(admin, seconds, boxes);
        const double span = std::chrono::duration<double>(Clock::now() - t0).count();
        for (pid_t pid : sessions) ::kill(pid, SIGTERM);
        long runs = 0;
        {
            FILE* in = ::fdopen(pipeFds[0], "r");
            long n = 0;
            while (in && std::fscanf(in, "%ld", &n) == 1) runs += n;
            if (in) std::fclose(in);
        }
        for (pid_t pid : sessions) ::waitpid(pid, nullptr, 0);
        std::printf("writer with %d reports running: %.1f box writes/s; the reports ran %ld times (about %.1f s "
                    "each)\n",
                    reports, loaded, runs, runs ? span * reports / static_cast<double>(runs) : 0.0);

        double upkeep = 1.0;
        if (triggers == 0) {
            std::printf("no trigger on the box or cost table: nothing is kept with the boxes, a box write is the "
                        "write without upkeep\n");
        } else {
            Admin a(admin);
            a.run("ALTER TABLE \"NORVA_PCP\".\"LOTE_ENTRADA\" DISABLE TRIGGER USER");
            a.run("ALTER TABLE \"NORVA_CST\".\"CUSTO_PRODUTO_ACABADO\" DISABLE TRIGGER USER");
            double without = 0;
            try {
                without = writeRate(admin, seconds, boxes);
            } catch (...) {
                a.run("ALTER TABLE \"NORVA_PCP\".\"LOTE_ENTRADA\" ENABLE TRIGGER USER");
                a.run("ALTER TABLE \"NORVA_CST\".\"CUSTO_PRODUTO_ACABADO\" ENABLE TRIGGER USER");
                throw;
            }
            a.run("ALTER TABLE \"NORVA_PCP\".\"LOTE_ENTRADA\" ENABLE TRIGGER USER");
            a.run("ALTER TABLE \"NORVA_CST\".\"CUSTO_PRODUTO_ACABADO\" ENABLE TRIGGER USER");
            const double alone2 = writeRate(admin, seconds, boxes);
            upkeep = without / std::min(alone, alone2);
            std::printf("writer without the %d row triggers: %.1f box writes/s\n", triggers, without);
        }
        std::string count = std::to_string(boxes);
        for (int i = static_cast<int>(count.size()) - 3; i > 0; i -= 3) count.insert(static_cast<size_t>(i), ",");
        std::printf("plant load (%s boxes): writer keeps %.2f of its rate while %d reports run; box write costs "
                    "%.2fx a box write without the value upkeep\n",
                    count.c_str(), loaded / alone, reports, upkeep);
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "est026-bench-plant-load: " << e.what() << "\n";
        return 1;
    }
}
