// The dialect's function table against the installed PostgreSQL dialect:
// every function the table calls by an ora_* name on PostgreSQL exists
// there for each argument count the table gives it.
#include "db/oracle/functions_p.h"
#include "fixture.h"

#include <algorithm>

using namespace pgtest;

TEST(ErpPgFunctions, EveryOraFunctionOfTheTableIsInstalledWithItsCounts)
{
    PG_REQUIRED();
    Database db(30);
    db.create();
    auto admin = db.admin();
    size_t checked = 0;
    for (const db::oracle::Function& f : db::oracle::functions()) {
        const char* pg = db::oracle::postgresName(f);
        if (!pg) continue;
        std::string name(pg);
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return (char)std::tolower(c); });
        if (name.rfind("ora_", 0) != 0) continue;
        // counts past a few are the same question for a variadic function
        for (int n = f.minArgs; n <= std::min(f.maxArgs, f.minArgs + 4); ++n) {
            SCOPED_TRACE(name + "/" + std::to_string(n));
            EXPECT_GT(admin->count("SELECT COUNT(*) FROM pg_proc p JOIN pg_namespace s ON s.oid = p.pronamespace "
                                   "WHERE s.nspname = 'public' AND p.proname = '" +
                                   name + "' AND (p.pronargs = " + std::to_string(n) +
                                   " OR (p.provariadic <> 0 AND p.pronargs - 1 <= " + std::to_string(n) + "))"),
                      0);
            ++checked;
        }
    }
    EXPECT_GT(checked, 40u);
}
