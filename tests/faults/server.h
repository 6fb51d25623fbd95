// A PostgreSQL instance of a test's own, for faults that a shared instance
// must not suffer: its sessions killed, the server stopped and started
// again, its network cut.  Made by scripts/pg-instance.sh in a temporary
// folder; where the machine allows (root, iproute2) it runs in a network
// namespace of its own, listening there also on 127.0.0.1 (the loopback of
// that namespace, whose link the test takes down), and this process joins
// that namespace, so that the report and the tools it starts reach the
// server over TCP.  It holds a demo plant with an ERP user of its own.
#pragma once

#include <libpq-fe.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace faults {

class Server {
public:
    // Starts the instance and makes the plant; `why` tells what failed
    // when it could not (a test then skips).
    static std::unique_ptr<Server> start(std::int64_t boxes, std::string& why);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Whether the server is reached over TCP in a namespace whose link
    // can be cut.
    bool hasNetwork() const { return !netns_.empty(); }

    // The plant's address for the report: over TCP when there is a
    // network (`extra` appended as further URI parameters), else the
    // socket.
    std::string uri(const std::string& extra = {}) const;
    const std::string& user() const { return user_; }
    const std::string& password() const { return password_; }
    const std::string& rolePassword() const { return rolePassword_; }

    // One value of a statement run as the administrator on the plant
    // (through the socket, which no fault of the network reaches); throws
    // with the server's words.
    std::string admin(const std::string& sql) const;

    // The faults.
    void stop(const char* mode); // pg_ctl stop -m fast | immediate
    void startAgain();
    void cut(); // the namespace's link down: packets go nowhere
    void mend();
    // Ends every session of the report (application_name est026); how
    // many there were.
    int terminateReportSessions() const;

    // An administrator's transaction holding `table` (ACCESS EXCLUSIVE) until
    // release() or a fault ends it: a statement reading it waits.
    void hold(const std::string& table);
    void release();
    // Waits until a session of the report waits for a lock; false after
    // `limit`.
    bool reportWaits(std::chrono::milliseconds limit) const;

private:
    Server() = default;
    void run(const std::string& command) const; // throws when it fails
    std::string pgCtl(const std::string& args) const;

    std::string script_, dir_, port_, netns_, database_;
    std::string user_, password_, rolePassword_;
    std::unique_ptr<PGconn, void (*)(PGconn*)> holder_{nullptr, PQfinish};
    int homeNetns_ = -1;
};

} // namespace faults
