// Fuzz target: the switch of named SQL sections.  Input: a first line of
// section names separated by commas, then the statement text; the first
// byte's low bit says on or off.
#include "data/helpers.h"
#include "db/db.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const bool on = data[0] & 1;
    const std::string in(reinterpret_cast<const char*>(data) + 1, size - 1);
    const size_t nl = in.find('\n');
    const std::string head = nl == std::string::npos ? in : in.substr(0, nl);
    const std::string text = nl == std::string::npos ? std::string() : in.substr(nl + 1);
    std::vector<std::string> names;
    size_t start = 0;
    while (start <= head.size()) {
        size_t comma = head.find(',', start);
        if (comma == std::string::npos) comma = head.size();
        names.push_back(head.substr(start, comma - start));
        start = comma + 1;
    }
    try {
        db::Query q;
        q.setSqlText(text);
        AlternaSecoesSQL(q, names, on);
        q.sqlText();
    } catch (const std::exception&) {
    }
    return 0;
}
