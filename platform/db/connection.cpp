// The entry of every driver connection: one thread at a time inside it.
#include "db/driver.h"

namespace db {

// A second thread is turned away before it touches anything of the
// driver's (its session, its socket, its prepared statements, its caches);
// the holder's own nested calls go through.
class Connection::Entry {
public:
    explicit Entry(Connection& c) : c_(c)
    {
        const std::thread::id self = std::this_thread::get_id();
        if (c_.holder_.load(std::memory_order_acquire) != self) {
            std::thread::id none;
            if (!c_.holder_.compare_exchange_strong(none, self, std::memory_order_acq_rel))
                throw Error("Database connection in use by another thread: a connection serves one thread at a "
                            "time");
        }
        ++c_.depth_;
    }
    ~Entry()
    {
        if (--c_.depth_ == 0) c_.holder_.store(std::thread::id(), std::memory_order_release);
    }
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;

private:
    Connection& c_;
};

ResultSet Connection::execute(const std::string& sql, const std::vector<BoundParam>& params)
{
    const Entry entry(*this);
    return executeHeld(sql, params);
}

bool Connection::alive()
{
    const Entry entry(*this);
    return aliveHeld();
}

} // namespace db
