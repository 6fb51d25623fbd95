// The entry of every driver connection: one thread at a time inside it.
#include "db/driver.h"

namespace db {

ResultSet Connection::execute(const std::string& sql, const std::vector<BoundParam>& params)
{
    // A second thread is turned away before it touches anything of the
    // driver's (its session, its prepared statements, its caches); the
    // holder's own nested calls go through.
    const std::thread::id self = std::this_thread::get_id();
    if (holder_.load(std::memory_order_acquire) != self) {
        std::thread::id none;
        if (!holder_.compare_exchange_strong(none, self, std::memory_order_acq_rel))
            throw Error("Database connection in use by another thread: a connection serves one thread at a time");
    }
    ++depth_;
    struct Leave {
        Connection& c;
        ~Leave()
        {
            if (--c.depth_ == 0) c.holder_.store(std::thread::id(), std::memory_order_release);
        }
    } leave{*this};
    return executeHeld(sql, params);
}

} // namespace db
