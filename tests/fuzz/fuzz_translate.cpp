// Fuzz target: the Oracle dialect's parser and translator.  Any text gives a
// translation or a db::Error.
#include "db/db.h"
#include "db/oracle/translate_p.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string sql(reinterpret_cast<const char*>(data), size);
    try {
        db::oracle::translate(sql, db::oracle::Options{{"NORVA", "NORVA_FIS", "NORVA_VEN"}});
    } catch (const db::Error&) {
    }
    return 0;
}
