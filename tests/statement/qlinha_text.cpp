// Prints the report statement as a run would send it: the stored text of
// Q_Linha, every section of the before-open step switched off in one call,
// then the sections named on the command line switched on one at a time, in
// the order given.  Used by the statement checks to feed est026-sql.
//
//   est026-qlinha-text [--stored] [SECTION...]
//
// --stored prints the stored text unchanged (every section on).
#include "data/helpers.h"
#include "db/db.h"
#include "reports/q_linha_sql.h"

#include <cstring>
#include <exception>
#include <iostream>

int main(int argc, char** argv)
{
    try {
        db::Query q;
        q.setSql(QLinhaSql());
        if (argc > 1 && std::strcmp(argv[1], "--stored") == 0) {
            for (const auto& l : q.sql()) std::cout << l << '\n';
            return 0;
        }
        AlternaSecoesSQL(q, QLinhaSecoes(), false);
        for (int i = 1; i < argc; ++i) AlternaSecoesSQL(q, {argv[i]}, true);
        for (const auto& l : q.sql()) std::cout << l << '\n';
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "est026-qlinha-text: " << e.what() << '\n';
        return 1;
    }
}
