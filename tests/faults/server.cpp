/*
 * Sets up a private PostgreSQL instance with a demo plant and breaks it on request. Setup goes in
 * order: a network namespace when run as root, the instance by way of the shell script, TCP on the
 * namespace's loopback, then the plant. With a namespace, the report connects over TCP, while
 * administrator statements go through the Unix socket and still work when the link is down. The
 * faults act through pg_ctl, ip or SQL, and the destructor undoes the setup from whatever members
 * were filled in.
 */
#include "server.h"

#include "erp/erp_server.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>
#include <thread>

namespace faults {

namespace {

std::string randomText(std::size_t n, const std::string& alphabet)
{
    static std::random_device rd;
    std::string s;
    while (s.size() < n) s += alphabet[rd() % alphabet.size()];
    // The alphabet must not be empty, since its size is the divisor that picks each character.
    return s;
}

const std::string kUpper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
const std::string kDigits = "0123456789";

std::string binDir()
{
    const char* d = std::getenv("EST026_PG_BINDIR");
    return d && *d ? d : "/usr/lib/postgresql/15/bin";
}

// The value of `name='...'` in an export line of pg-instance.sh.
std::string exported(const std::string& output, const std::string& name)
{
    // The key ends just past the opening quote, so the value runs from there to the next quote:
    // export EST026_PG_PORT='5433' gives 5433. A name that is not found gives an empty string.
    const std::string key = "export " + name + "='";
    const auto at = output.find(key);
    if (at == std::string::npos) return {};
    const auto from = at + key.size();
    return output.substr(from, output.find('\'', from) - from);
}

} // namespace

std::unique_ptr<Server> Server::start(std::int64_t boxes, std::string& why)
{
    // Owned from the start, so that each early return of null runs the destructor on what has been
    // made so far.
    std::unique_ptr<Server> s(new Server);
    s->script_ = EST026_PG_INSTANCE_SCRIPT;
    if (::access((binDir() + "/initdb").c_str(), X_OK) != 0) {
        why = "PostgreSQL 15 is not installed";
        return nullptr;
    }
    // A network of its own where the machine lets us make one.
    if (::geteuid() == 0) {
        const std::string name = "est026f-" + randomText(8, "abcdefghijklmnopqrstuvwxyz0123456789");
        if (std::system(("ip netns add " + name + " >/dev/null 2>&1 && ip netns exec " + name +
                         " ip link set lo up >/dev/null 2>&1")
                            .c_str()) == 0)
            s->netns_ = name;
        else
            std::system(("ip netns del " + name + " >/dev/null 2>&1").c_str());
    }
    const std::string inNetns = s->netns_.empty() ? "" : "ip netns exec " + s->netns_ + " ";
    std::string output;
    if (FILE* p = ::popen((inNetns + "bash " + s->script_ + " start 2>&1").c_str(), "r")) {
        char buf[512];
        while (std::fgets(buf, sizeof buf, p)) output += buf;
        const int rc = ::pclose(p);
        // Read before the exit code is checked: if the script failed after naming its folder, the
        // destructor can still stop that instance.
        s->dir_ = exported(output, "EST026_PG_DIR");
        s->port_ = exported(output, "EST026_PG_PORT");
        if (rc != 0 || s->dir_.empty() || s->port_.empty()) {
            why = "the private instance did not start: " + output;
            return nullptr;
        }
    }
    ::setenv("PGPASSFILE", (s->dir_ + "/pgpass").c_str(), 1);
    // An exception from here on ends in `why` and a null result, and the destructor takes the
    // instance down.
    try {
        if (s->hasNetwork()) {
            // Also on the namespace's loopback, over TCP.
            std::ofstream(s->dir_ + "/data/postgresql.conf", std::ios::app) << "listen_addresses = '127.0.0.1'\n";
            // A changed listen_addresses takes effect only at a server start, so a reload would
            // not do.
            s->run(s->pgCtl("-m fast restart"));
            // This process and what it starts reach it there.
            s->homeNetns_ = ::open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
            // homeNetns_ is opened first, because after setns() the same path names the new
            // namespace and there would be no way back. setns() moves only the calling thread;
            // threads and processes it starts later inherit the namespace, but threads already
            // running stay where they were.
            const int target = ::open(("/var/run/netns/" + s->netns_).c_str(), O_RDONLY | O_CLOEXEC);
            const bool joined = target >= 0 && ::setns(target, CLONE_NEWNET) == 0;
            if (target >= 0) ::close(target);
            if (!joined) throw std::runtime_error("cannot join the network namespace " + s->netns_);
        }
        s->database_ = "est026_faults";
        s->user_ = "NORVA_F_" + randomText(8, kUpper + kDigits);
        s->password_ = "Pw" + randomText(16, kUpper + kDigits + "abcdefghijklmnopqrstuvwxyz");
        s->rolePassword_ = randomText(1, kUpper) + randomText(28, kUpper + kDigits);
        erp::DemoOptions o;
        o.boxes = boxes;
        o.userName = s->user_;
        o.password = s->password_;
        o.rolePassword = s->rolePassword_;
        o.hashIterations = 1000;
        // Made as est026-erp makes it, in the C locale.
        const std::string numeric = std::setlocale(LC_NUMERIC, nullptr);
        // The old name was copied into a string because a later setlocale() may overwrite the text
        // it returned. It is put back on both the normal and the throwing path.
        std::setlocale(LC_NUMERIC, "C");
        try {
            erp::createDemoDatabase(
                "postgresql:///" + s->database_ + "?host=" + s->dir_ + "&port=" + s->port_ + "&user=postgres", o);
        } catch (...) {
            std::setlocale(LC_NUMERIC, numeric.c_str());
            throw;
        }
        std::setlocale(LC_NUMERIC, numeric.c_str());
    } catch (const std::exception& e) {
        why = std::string("the plant was not made: ") + e.what();
        return nullptr;
    }
    return s;
}

Server::~Server()
{
    // The lock holder's connection closes while the server still runs. The thread then leaves the
    // namespace, the instance stops, and the namespace is deleted last, as the server was living
    // in it.
    holder_.reset();
    if (homeNetns_ >= 0) {
        ::setns(homeNetns_, CLONE_NEWNET);
        ::close(homeNetns_);
    }
    if (!dir_.empty()) std::system(("bash " + script_ + " stop " + dir_ + " >/dev/null 2>&1").c_str());
    if (!netns_.empty()) std::system(("ip netns del " + netns_ + " >/dev/null 2>&1").c_str());
}

std::string Server::uri(const std::string& extra) const
{
    if (!hasNetwork()) return "postgresql:///" + database_ + "?host=" + dir_ + "&port=" + port_;
    return "postgresql:///" + database_ + "?host=127.0.0.1&port=" + port_ + (extra.empty() ? "" : "&" + extra);
}

void Server::run(const std::string& command) const
{
    if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) throw std::runtime_error("failed: " + command);
}

std::string Server::pgCtl(const std::string& args) const
{
    // pg_ctl refuses to run as root, hence runuser; ip netns exec comes before it because entering
    // the namespace needs root. With -w the call returns once the server is up or down, or fails
    // after 60 seconds.
    return (netns_.empty() ? "" : "ip netns exec " + netns_ + " ") +
        (::geteuid() == 0 ? "runuser -u postgres -- " : "") + binDir() + "/pg_ctl -D " + dir_ + "/data -l " + dir_ +
        "/server.log -w -t 60 " + args;
}

std::string Server::admin(const std::string& sql) const
{
    // Each call makes its own connection, so it also works after the server was stopped and
    // started again.
    const std::string uri =
        "postgresql:///" + database_ + "?host=" + dir_ + "&port=" + port_ + "&user=postgres&connect_timeout=10";
    std::unique_ptr<PGconn, void (*)(PGconn*)> c(PQconnectdb(uri.c_str()), PQfinish);
    if (PQstatus(c.get()) != CONNECTION_OK)
        throw std::runtime_error(std::string("administrator: ") + PQerrorMessage(c.get()));
    std::unique_ptr<PGresult, void (*)(PGresult*)> r(PQexec(c.get(), sql.c_str()), PQclear);
    const ExecStatusType st = PQresultStatus(r.get());
    if (st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK)
        throw std::runtime_error(std::string(PQerrorMessage(c.get())) + " in: " + sql);
    // Only the first column of the first row is returned; no rows, a NULL and a command without a
    // result all give an empty string.
    return st == PGRES_TUPLES_OK && PQntuples(r.get()) > 0 ? PQgetvalue(r.get(), 0, 0) : "";
}

void Server::stop(const char* mode) { run(pgCtl(std::string("-m ") + mode + " stop")); }

void Server::startAgain() { run(pgCtl("start")); }

// Needs hasNetwork(), as the command names the namespace.
void Server::cut() { run("ip netns exec " + netns_ + " ip link set lo down"); }

void Server::mend() { run("ip netns exec " + netns_ + " ip link set lo up"); }

int Server::terminateReportSessions() const
{
    // Waits up to 10 seconds for each session to end. count() takes every non-null result, so a
    // session that outlasts the wait is counted too.
    return std::stoi(admin("SELECT count(pg_terminate_backend(pid, 10000)) FROM pg_stat_activity "
                           "WHERE application_name = 'est026' AND datname = current_database()"));
}

void Server::hold(const std::string& table)
{
    const std::string uri = "postgresql:///" + database_ + "?host=" + dir_ + "&port=" + port_ + "&user=postgres";
    // The lock lasts as long as the open transaction, so the connection is kept in holder_. A
    // second hold() closes the earlier connection and so drops its lock. A failed connection also
    // ends in the throw below, as PQexec() then gives no successful result.
    holder_.reset(PQconnectdb(uri.c_str()));
    std::unique_ptr<PGresult, void (*)(PGresult*)> r(
        PQexec(holder_.get(), ("BEGIN; LOCK TABLE " + table + " IN ACCESS EXCLUSIVE MODE").c_str()), PQclear);
    if (PQresultStatus(r.get()) != PGRES_COMMAND_OK)
        throw std::runtime_error(std::string("lock: ") + PQerrorMessage(holder_.get()));
}

// Closing the connection without a commit makes the server roll back and free the table; with
// nothing held this does nothing.
void Server::release() { holder_.reset(); }

bool Server::reportWaits(std::chrono::milliseconds limit) const
{
    // The limit is checked only between polls, so a slow query can overrun it, and a limit of zero
    // returns false without asking.
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (admin("SELECT count(*) FROM pg_stat_activity WHERE application_name = 'est026' AND "
                  "wait_event_type = 'Lock' AND datname = current_database()") != "0")
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

} // namespace faults
