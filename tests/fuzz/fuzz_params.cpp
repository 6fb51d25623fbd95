// Fuzz target: parameter derivation from a statement's text.
#include "db/db.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string sql(reinterpret_cast<const char*>(data), size);
    try {
        db::deriveParamNames(sql);
    } catch (const db::Error&) {
    }
    return 0;
}
