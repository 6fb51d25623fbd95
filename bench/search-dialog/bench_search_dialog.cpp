// Search dialog on 100,000 rows against plain SQLite.
//
//   est026-bench-search-dialog [--rounds R]
//
// A demo ERP database of 100,000 boxes is made in a temporary folder.  The
// dialog (TF_PesquisaGlobal5, offscreen) opens a statement of one row per
// box; three stages are timed: Open until the grid's first rows are painted,
// a "Contendo" word search until repainted, a title sort until repainted.
// The same final statements (the dialog's marker-line texts, written for
// SQLite) are prepared and stepped to the last row by the sqlite3 library,
// every column read.  Each side's time is the best of R rounds; the last
// line gives dialog time over plain time per stage.
#include "db/db.h"
#include "demo_database.h"
#include "search/C_PesquisaGlobal5.h"
#include "ui/data_grid.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

using Clock = std::chrono::steady_clock;

namespace {

double segundos(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

const char* const kSql = "select numero_caixa \"Caixa\", descricao_produto \"Produto\", peso \"Peso\" "
                         "from norva.v_posicao_etiqueta";

// The dialog's final statements, written for SQLite.
const char* const kPlainOpen = "SELECT * FROM (SELECT NUMERO_CAIXA AS \"Caixa\", DESCRICAO_PRODUTO AS \"Produto\", "
                               "PESO AS \"Peso\" FROM NORVA__V_POSICAO_ETIQUETA)";
const char* const kPlainBusca =
    "SELECT * FROM (SELECT NUMERO_CAIXA AS \"Caixa\", DESCRICAO_PRODUTO AS \"Produto\", "
    "PESO AS \"Peso\" FROM NORVA__V_POSICAO_ETIQUETA) WHERE upper(\"Produto\") LIKE '%BOV%'";
const char* const kPlainOrdem =
    "SELECT * FROM (SELECT NUMERO_CAIXA AS \"Caixa\", DESCRICAO_PRODUTO AS \"Produto\", "
    "PESO AS \"Peso\" FROM NORVA__V_POSICAO_ETIQUETA) WHERE upper(\"Produto\") LIKE '%BOV%' "
    "ORDER BY \"Produto\"";

double plain(sqlite3* con, const char* sql, long long& linhas)
{
    const auto t0 = Clock::now();
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(con, sql, -1, &st, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(con));
    linhas = 0;
    const int n = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int i = 0; i < n; ++i) switch (sqlite3_column_type(st, i)) {
            case SQLITE_INTEGER: (void)sqlite3_column_int64(st, i); break;
            case SQLITE_FLOAT: (void)sqlite3_column_double(st, i); break;
            case SQLITE_TEXT: (void)sqlite3_column_text(st, i); break;
            default: break;
            }
        ++linhas;
    }
    sqlite3_finalize(st);
    return segundos(t0, Clock::now());
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int rounds = 5;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[i + 1]));

    testsupport::DemoSetup setup;
    setup.folderPrefix = "est026-bench-search";
    setup.boxes = 100000;
    testsupport::SharedDemo& demo = testsupport::sharedDemo(setup);

    sqlite3* con = nullptr;
    if (sqlite3_open_v2(demo.path.c_str(), &con, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot open the demo file");
    sqlite3_exec(con, "PRAGMA case_sensitive_like = ON", nullptr, nullptr, nullptr);

    double best[3] = {1e9, 1e9, 1e9}, bestPlain[3] = {1e9, 1e9, 1e9};
    long long rowsDialog[3] = {0, 0, 0}, rowsPlain[3] = {0, 0, 0};
    TF_PesquisaGlobal5 f;
    f.resize(540, 438);
    for (int r = 0; r < rounds; ++r) {
        // Plain side first in odd rounds, second in even ones.
        auto ladoPlano = [&] {
            bestPlain[0] = std::min(bestPlain[0], plain(con, kPlainOpen, rowsPlain[0]));
            bestPlain[1] = std::min(bestPlain[1], plain(con, kPlainBusca, rowsPlain[1]));
            bestPlain[2] = std::min(bestPlain[2], plain(con, kPlainOrdem, rowsPlain[2]));
        };
        if (r % 2) ladoPlano();
        f.Word_Search->clear();
        f.ComboBox2->setCurrentIndex(2);
        double t[3] = {0, 0, 0};
        const auto t0 = Clock::now();
        std::function<void()> etapas = [&] {
            if (!f.isVisible()) {
                QTimer::singleShot(0, etapas);
                return;
            }
            f.DBGrid1->viewport()->repaint();
            t[0] = segundos(t0, Clock::now());
            rowsDialog[0] = f.DBGrid1->model()->rowCount();
            f.ComboBox1->setCurrentIndex(1);
            f.ComboBox2->setCurrentIndex(2); // Contendo
            f.Word_Search->setText("bov");
            const auto t1 = Clock::now();
            f.PesquisarClick();
            f.DBGrid1->viewport()->repaint();
            t[1] = segundos(t1, Clock::now());
            rowsDialog[1] = f.DBGrid1->model()->rowCount();
            const auto t2 = Clock::now();
            f.DBGrid1->clickTitle(1);
            f.DBGrid1->viewport()->repaint();
            t[2] = segundos(t2, Clock::now());
            rowsDialog[2] = f.DBGrid1->model()->rowCount();
            f.CancelaClick();
        };
        QTimer::singleShot(0, etapas);
        f.Open(kSql, 1, 2, 3, pgWordSearch, "");
        for (int i = 0; i < 3; ++i) best[i] = std::min(best[i], t[i]);
        if (r % 2 == 0) ladoPlano();
    }
    sqlite3_close(con);
    const char* nomes[3] = {"open", "word search", "title sort"};
    for (int i = 0; i < 3; ++i) {
        std::printf("%-12s dialog %8.1f ms (%lld rows)   plain SQLite %8.1f ms (%lld rows)\n", nomes[i], best[i] * 1000,
                    rowsDialog[i], bestPlain[i] * 1000, rowsPlain[i]);
        if (rowsDialog[i] != rowsPlain[i]) std::fprintf(stderr, "row counts differ at %s\n", nomes[i]);
    }
    std::printf("search dialog (100,000 rows): open %.2fx, word search %.2fx, title sort %.2fx plain SQLite (max)\n",
                best[0] / bestPlain[0], best[1] / bestPlain[1], best[2] / bestPlain[2]);
    return 0;
}
