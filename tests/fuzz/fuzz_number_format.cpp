// Fuzz target: numeric display patterns.  Input: eight bytes of a double,
// then the pattern.
#include "report/format.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < sizeof(double)) return 0;
    double v;
    std::memcpy(&v, data, sizeof v);
    const std::string pattern(reinterpret_cast<const char*>(data) + sizeof v, size - sizeof v);
    static const report::FormatSettings settings;
    try {
        report::formatNumber(v, pattern, settings);
    } catch (const std::exception&) {
    }
    return 0;
}
