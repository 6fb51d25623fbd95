// Day-based dates (days since 1899-12-30, time of day as the fraction), the
// representation of DATE columns in the development ERP database.  The
// calendar arithmetic is the database layer's.
#pragma once

#include "db/variant.h"

#include <cmath>

namespace erp::dates {

inline double makeDate(int y, int m, int d) { return db::makeDate(y, m, d); }

inline bool isLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
inline int daysInMonth(int y, int m)
{
    static const int dm[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : dm[m - 1];
}

inline void decode(double v, int& y, int& m, int& d)
{
    int hh = 0, mi = 0, ss = 0;
    db::decodeDateTime(std::floor(v), y, m, d, hh, mi, ss);
}

} // namespace erp::dates
