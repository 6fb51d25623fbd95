// Where the demo generator's rows go: the SQLite file or a PostgreSQL
// database.  Internal to erp/.
//
// The generator names tables as the SQLite database does (SCHEMA__NAME) and
// columns in upper case; a sink maps them to its engine.  Dates are day
// numbers since 1899-12-30 (time of day as the fraction).
#pragma once

#include "erp_server.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace erp::demo {

struct Cell {
    enum Kind : uint8_t { Null, Int, Real, Date, Text, Blob };
    Kind kind = Null;
    int64_t i = 0;
    double d = 0;
    std::string s; // Text
    std::vector<uint8_t> b; // Blob
};

// Rows of one table.  Several writers may be open at once; each keeps its
// rows in the order given.
class TableWriter {
public:
    virtual ~TableWriter() = default;
    virtual void row(const std::vector<Cell>& cells) = 0;
    // Sends what is still buffered; called once after the last row.
    virtual void finish() = 0;
};

class Sink {
public:
    virtual ~Sink() = default;
    virtual std::unique_ptr<TableWriter> table(const std::string& table, const std::vector<std::string>& columns) = 0;
    // False when the server itself keeps the users' passwords (the users
    // table then holds no hashes).
    virtual bool storesLoginHashes() const = 0;
};

// Writes the demo plant through the sink.  The tables exist already.
void generate(Sink& sink, const DemoOptions& options, double anchor, DemoSummary& summary);

// Today's local date as a day number.
double todayLocal();

} // namespace erp::demo
