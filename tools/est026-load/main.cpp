// Many plant users at once: N sessions, each its own process with its own
// connection, run the stock report's database work over and over for a
// while: their own keyed lists (SIF numbers, movement kinds, mix products),
// their own base-date position for their own warehouse and date, then the
// report statement with the sections the window switches on for those
// filters.  Every run's result must equal what the same session got when it
// ran alone; a row of another session's lists or position shows up as a
// difference.
//
//   est026-load --database TARGET [--sessions 1,4,16] [--seconds S]
//
// TARGET is a database file or a server URI; the ERP user and password come
// from the settings (EST026_SETTINGS or the EST026_* environment).  Prints a
// line per session count:
//   "16 sessions: 123.4 reports/min (runs 2057, errors 0, wrong results 0)"
// and exits 1 when any run failed or gave another session's results.
#include "data/helpers.h"
#include "db/db.h"
#include "db/settings.h"
#include "erp/erp_server.h"
#include "reports/q_linha_sql.h"
#include "text/format.h"
#include "text/numbers.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Numbers for other programs to read: '.' as the decimal point, no grouping.
const text::Separators kPlain{".", ""};

// What one session asks for.  Sixteen differ in warehouse, base date and
// every list, so that any mixing shows.
struct Config {
    int warehouse = 1;
    int company = 1;
    int baseDaysBack = 10;
    std::vector<double> sif;
    std::vector<std::string> kinds;
    int mixModulo = 3;
    int mixRest = 0;
};

Config configFor(int k)
{
    static const int warehouses[] = {1, 2, 4, 10, 11, 20};
    static const int companies[] = {1, 1, 1, 2, 2, 3};
    static const char* const allKinds[] = {"PRD", "REC", "TRF", "DEV", "REP", "AJE"};
    Config c;
    c.warehouse = warehouses[k % 6];
    c.company = companies[k % 6];
    c.baseDaysBack = 5 + 37 * k;
    switch (k % 3) {
    case 0: c.sif = {226, 1811, 3250, 4507}; break;
    case 1: c.sif = {226, 3250}; break;
    default: c.sif = {1811, 4507}; break;
    }
    // kinds: PRD always, the others by the bits of k
    c.kinds.push_back(allKinds[0]);
    for (int b = 1; b < 6; ++b)
        if (((k + 1) >> (b - 1)) & 1) c.kinds.push_back(allKinds[b]);
    c.mixModulo = 2 + k % 3;
    c.mixRest = k % c.mixModulo;
    return c;
}

struct Result {
    long rows = 0;
    long boxes = 0;
    std::string digest; // every row's product, boxes, weight and value
    bool operator==(const Result& o) const { return rows == o.rows && boxes == o.boxes && digest == o.digest; }
};

// The report's database work for one session's filters, as the window does
// it, on the database "Data_Base".
Result runReport(const Config& c, db::DateTime today)
{
    LimpaClausulaIn(2);
    LimpaClausulaIn(3);
    LimpaClausulaIn(4);
    for (double s : c.sif) InsereClausulaIn(2, db::Variant::fromDouble(s));
    for (const auto& k : c.kinds) InsereClausulaIn(3, db::Variant::fromString(k));
    {
        db::Query mix("Data_Base");
        mix.setSql({"SELECT SEQUENCIAL_PRODUTO FROM NORVA_VEN.PRODUTO WHERE MOD(SEQUENCIAL_PRODUTO, :m) = :r"});
        mix.paramByName("m").setAsInteger(c.mixModulo);
        mix.paramByName("r").setAsInteger(c.mixRest);
        mix.open();
        for (mix.first(); !mix.eof(); mix.next())
            InsereClausulaIn(4, db::Variant::fromDouble(mix.fieldByName("SEQUENCIAL_PRODUTO").asFloat()));
    }
    {
        db::Query g("Data_Base");
        g.setSql({"begin", "norva_pcp.pkg_lote_entrada_dtbase.gerar_estoque_data_base(:p_codigo_almoxaifado,",
                  ":p_data_base);", "end;"});
        g.paramByName("p_codigo_almoxaifado").setAsInteger(c.warehouse);
        g.paramByName("p_data_base").setAsDateTime(std::floor(today) - c.baseDaysBack);
        g.execSql();
    }
    db::Query q("Data_Base");
    q.setSql(QLinhaSql());
    q.paramByName("P_CODIGO_PRODUTO").setAsFloat(0);
    q.paramByName("P_CODIGO_EMPRESA").setAsFloat(c.company);
    q.paramByName("P_LINHA").setAsFloat(0);
    q.paramByName("P_CAMARA").setAsFloat(0);
    q.paramByName("P_CONTRATO").setAsFloat(0);
    q.paramByName("P_DATA_INICIAL").setNull(db::ParamType::Date);
    q.paramByName("P_DATA_FINAL").setNull(db::ParamType::Date);
    q.paramByName("P_DIA_ESTOQUE_INI").setAsFloat(0);
    q.paramByName("P_DIA_ESTOQUE_FIM").setAsFloat(99999);
    for (const char* p : {"P_TENDAL", "P_DESOSSA", "P_MIUDO", "P_SUBPRODUTO"}) q.paramByName(p).setAsFloat(1);
    q.paramByName("FILTRA_SIF").setAsFloat(1);
    q.paramByName("DATA_BASE").setAsDateTime(std::floor(today) - c.baseDaysBack);
    q.paramByName("P_ID_TIPO_CONSERVACAO").setAsFloat(0);
    AlternaSecoesSQL(q, QLinhaSecoes(), false);
    AlternaSecoesSQL(
        q, {"P_CODIGO_EMPRESA", "P_ESPECIE_MOVIMENTO", "P_MIX_PRODUTO", "P_DATA_BASE", "P_ALMOXARIFADO", "P_BLOQUEADO"},
        true);
    q.paramByName("P_ALMOXARIFADO").setAsFloat(c.warehouse);
    q.paramByName("litar_fornecedor").setAsInteger(0);
    q.open();
    Result r;
    std::string d;
    db::Field& produto = q.fieldByName("SEQUENCIAL_PRODUTO");
    db::Field& caixas = q.fieldByName("CAIXAS");
    db::Field& peso = q.fieldByName("PESO");
    db::Field& valor = q.fieldByName("VALOR_TOTAL");
    for (q.first(); !q.eof(); q.next()) {
        d += std::to_string(static_cast<long>(produto.asFloat())) + ':' +
            std::to_string(static_cast<long>(caixas.asFloat())) + ':' + text::formatFixed(peso.asFloat(), 3, kPlain) +
            ':' + text::formatFixed(valor.isNull() ? 0.0 : valor.asFloat(), 2, kPlain) + ';';
        r.boxes += static_cast<long>(caixas.asFloat());
        ++r.rows;
    }
    r.digest = std::move(d);
    return r;
}

void connect(const std::string& target)
{
    const db::Settings s = db::loadSettings();
    erp::installServer();
    auto* database = new db::Database("Data_Base"); // lives as long as the process
    db::ParamList p = db::connectionParams(s);
    p.setValue("SERVER NAME", target);
    database->setParams(p);
    database->open();
}

bool writeAll(int fd, const std::string& s)
{
    size_t done = 0;
    while (done < s.size()) {
        ssize_t n = ::write(fd, s.data() + done, s.size() - done);
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

std::string readAll(int fd)
{
    std::string s;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) s.append(buf, static_cast<size_t>(n));
    return s;
}

// Runs `body` in a child process; what it writes to the given descriptor
// comes back as text.  The child never returns.
struct Child {
    pid_t pid = -1;
    int out = -1;
};
Child spawn(const std::function<void(int)>& body)
{
    int fds[2];
    if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
    std::cout.flush();
    std::cerr.flush();
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        ::close(fds[0]);
        int code = 0;
        try {
            body(fds[1]);
        } catch (const std::exception& e) {
            std::cerr << "session: " << e.what() << "\n";
            code = 3;
        }
        std::cerr.flush();
        ::_exit(code);
    }
    ::close(fds[1]);
    return Child{pid, fds[0]};
}

int wait(const Child& c, std::string& text)
{
    text = readAll(c.out);
    ::close(c.out);
    int status = 0;
    ::waitpid(c.pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The fields of a text between separators.
std::vector<std::string> fields(const std::string& s, char separator)
{
    std::vector<std::string> out(1);
    for (char c : s) {
        if (c == separator)
            out.emplace_back();
        else
            out.back() += c;
    }
    return out;
}

// "rows boxes digest" as serialize writes it.
bool deserialize(const std::string& line, Result& r)
{
    const auto a = line.find(' ');
    const auto b = a == std::string::npos ? a : line.find(' ', a + 1);
    if (b == std::string::npos) return false;
    const auto rows = text::readInteger(std::string_view(line).substr(0, a));
    const auto boxes = text::readInteger(std::string_view(line).substr(a + 1, b - a - 1));
    if (!rows || !boxes) return false;
    r.rows = static_cast<long>(*rows);
    r.boxes = static_cast<long>(*boxes);
    r.digest = line.substr(b + 1);
    return true;
}

std::vector<int> parseList(const std::string& s)
{
    std::vector<int> v;
    for (const std::string& item : fields(s, ',')) {
        const auto n = text::readInteger(item);
        if (!n || *n < 1 || *n > 64) throw std::invalid_argument("sessions must be 1 to 64");
        v.push_back(static_cast<int>(*n));
    }
    return v;
}

std::string serialize(const Result& r)
{
    return std::to_string(r.rows) + " " + std::to_string(r.boxes) + " " + r.digest + "\n";
}

} // namespace

int main(int argc, char** argv)
{
    std::string target;
    std::vector<int> counts{1, 4, 16};
    double seconds = 60;
    try {
        for (int i = 1; i < argc; ++i) {
            const std::string a = argv[i];
            if (a == "--database" && i + 1 < argc)
                target = argv[++i];
            else if (a == "--sessions" && i + 1 < argc)
                counts = parseList(argv[++i]);
            else if (a == "--seconds" && i + 1 < argc)
                seconds = text::readDecimal(argv[++i]).value_or(0.0);
            else
                throw std::invalid_argument(a);
        }
        if (target.empty() || counts.empty() || !(seconds > 0)) throw std::invalid_argument("--database");
    } catch (const std::exception&) {
        std::cerr << "usage: est026-load --database TARGET [--sessions 1,4,16] [--seconds S]\n";
        return 2;
    }
    db::markProcessNotDumpable();
    int most = 0;
    for (int n : counts) most = std::max(most, n);
    const db::DateTime today = db::localNow();

    // What each session's filters give when it runs alone.
    std::vector<Result> expected;
    {
        Child ref = spawn([&](int out) {
            connect(target);
            std::string all;
            for (int k = 0; k < most; ++k) all += serialize(runReport(configFor(k), today));
            writeAll(out, all);
        });
        std::string text;
        if (wait(ref, text) != 0) {
            std::cerr << "load: the reference run failed\n";
            return 1;
        }
        const std::vector<std::string> lines = fields(text, '\n');
        bool read = lines.size() > static_cast<size_t>(most);
        for (int k = 0; read && k < most; ++k) {
            Result r;
            read = deserialize(lines[static_cast<size_t>(k)], r);
            expected.push_back(r);
        }
        if (!read || expected.empty() || expected[0].rows == 0) {
            std::cerr << "load: the reference run gave no rows\n";
            return 1;
        }
        std::vector<std::string> digests;
        for (const auto& r : expected)
            if (std::find(digests.begin(), digests.end(), r.digest) == digests.end()) digests.push_back(r.digest);
        std::printf(
            "reference: %d sessions' filters give %zu different results (%ld to %ld rows)\n", most, digests.size(),
            std::min_element(expected.begin(), expected.end(), [](auto& a, auto& b) { return a.rows < b.rows; })->rows,
            std::max_element(expected.begin(), expected.end(), [](auto& a, auto& b) { return a.rows < b.rows; })->rows);
    }

    bool failed = false;
    for (int n : counts) {
        int go[2];
        if (::pipe(go) != 0) return 1;
        std::vector<Child> sessions;
        for (int k = 0; k < n; ++k) {
            sessions.push_back(spawn([&, k](int out) {
                ::close(go[1]);
                connect(target); // logged in before the clock starts
                char c;
                (void)!::read(go[0], &c, 1); // everyone starts at once
                const Config cfg = configFor(k);
                long runs = 0, errors = 0, wrong = 0;
                const auto end = Clock::now() + std::chrono::duration<double>(seconds);
                while (Clock::now() < end) {
                    try {
                        if (!(runReport(cfg, today) == expected[static_cast<size_t>(k)])) ++wrong;
                    } catch (const std::exception& e) {
                        if (errors++ < 3) std::cerr << "session " << k << ": " << e.what() << "\n";
                    }
                    ++runs;
                }
                writeAll(out, std::to_string(runs) + " " + std::to_string(errors) + " " + std::to_string(wrong) + "\n");
            }));
        }
        ::close(go[0]);
        ::usleep(200 * 1000);
        ::close(go[1]); // start
        long runs = 0, errors = 0, wrong = 0;
        for (auto& s : sessions) {
            std::string text;
            const int code = wait(s, text);
            long r = 0, e = 0, w = 0;
            if (code != 0 || std::sscanf(text.c_str(), "%ld %ld %ld", &r, &e, &w) != 3) {
                ++errors;
                continue;
            }
            runs += r - e;
            errors += e;
            wrong += w;
        }
        std::printf("%d session%s: %s reports/min (runs %ld, errors %ld, wrong results %ld)\n", n, n == 1 ? "" : "s",
                    text::formatFixed(runs * 60.0 / seconds, 1, kPlain).c_str(), runs, errors, wrong);
        std::fflush(stdout);
        if (errors || wrong || runs == 0) failed = true;
    }
    return failed ? 1 : 0;
}
