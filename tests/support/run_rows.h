// The rows of a run as text, to compare two runs of the same statement.
#pragma once

#include "db/db.h"

#include <string>

namespace testsupport {

// Every row of `q` from the first, one line each, every field as text and a
// "|" after it, but the run's own moment: dates and date-times (the echo of
// DATA_BASE, the server's now) and fields named after DATA_BASE are left out.
inline std::string rowsWithoutMoment(db::Query& q)
{
    std::string out;
    for (q.first(); !q.eof(); q.next()) {
        for (int i = 0; i < q.fieldCount(); ++i) {
            const db::Field& f = q.field(i);
            if (f.type() == db::FieldType::Date || f.type() == db::FieldType::DateTime ||
                f.name().find("DATA_BASE") != std::string::npos)
                continue;
            out += f.asString() + "|";
        }
        out += "\n";
    }
    return out;
}

} // namespace testsupport
