// The stock report from the preview click to the first page ready on screen,
// against the report statement alone run by the sqlite3 library on the same
// database file.
//
//   est026-bench-stock-report create DB INI BOXES
//       makes the demo database (and its settings, mode 0600) when missing
//   est026-bench-stock-report measure DB INI [REPEAT]
//       one process: for the synthetic and the analytic option, REPEAT times
//       each (default 3), the two sides taking turns:
//         report: the report window's preview click (B_Visualiza through the
//                 form's guard: the whole run, the statement, the layout)
//                 until page 1 is drawn in the preview's page viewer;
//         plain:  the same statement hand-written for SQLite, prepared,
//                 bound, every row stepped and every column read.
//       Prints "mode=... report_s=... plain_s=... rows=..." per option (best
//       of the runs: other work on the machine only ever adds time); then
//       the same for the ageing report (the window's ageing box checked,
//       default bands) against the synthetic plain statement, as
//       "ageing report_s=... plain_s=... rows=..."; and "peak_kb=..." (the
//       process's peak resident memory over the stock report's runs).
#include "db/db.h"
#include "db/settings.h"
#include "erp/erp_server.h"
#include "erp/server_internal.h"
#include "print/U_Preview.h"
#include "report/report.h"
#include "report/viewer.h"
#include "reports/U_REstoqueFisicoValorizadoQuelmar.h"
#include "ui/messages.h"
#include "ui/modal.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPixmap>

#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// The statement as the window sends it with the state used here (company 1,
// every warehouse, current stock, every class, 0 to 9999 days, blocked
// production left out, every chamber), written for SQLite by hand.
const char* const kPlainSql = R"SQL(
SELECT SEQUENCIAL_LINHA, CODIGO_LINHA, CODIGO_LINHA || ' ' || DESCRICAO_LINHA AS DESCRICAO_LINHA,
       DESCRICAO_LINHA AS DESC_LINHA, SEQUENCIAL_PRODUTO, CODIGO_FORNECEDOR, RAZAO_SOCIAL,
       CAST(CODIGO_PRODUTO AS REAL) AS CODIGO_PRODUTO, DESCRICAO_PRODUTO,
       COUNT(CASE WHEN ID_CAMARA IS NULL THEN IFNULL(PESO, 0) END) AS CAIXAS_NAO_END,
       SUM(CASE WHEN ID_CAMARA IS NULL THEN IFNULL(PESO, 0) END) AS PESO_NAO_END,
       COUNT(CASE WHEN ID_CAMARA IS NULL THEN NULL ELSE IFNULL(PESO, 0) END) AS CAIXAS_END,
       SUM(CASE WHEN ID_CAMARA IS NULL THEN NULL ELSE IFNULL(PESO, 0) END) AS PESO_END,
       COUNT(IFNULL(PESO, 0)) AS CAIXAS,
       SUM(IFNULL(PESO, 0)) AS PESO,
       SUM(IFNULL(PESO, 0)) / COUNT(IFNULL(PESO, 0)) AS MEDIA,
       SUM(CASE WHEN ID_CAMARA IS NULL THEN NULL ELSE IFNULL(QUANTIDADE, 0) END) AS QTDE_ENDERECADA,
       SUM(CASE WHEN ID_CAMARA IS NULL THEN IFNULL(QUANTIDADE, 0) END) AS QTDE_NAO_ENDERECADAS,
       ROUND(SUM(IFNULL(PESO, 0) * VALOR_UNITARIO) / SUM(IFNULL(PESO, 0)), 3) AS VALOR_UNITARIO,
       SUM(QUANTIDADE) AS QUANTIDADE_TOTAL,
       SUM(IFNULL(PESO, 0) * VALOR_UNITARIO) AS VALOR_TOTAL,
       (SELECT '(' || printf(' %02d', CODIGO_EMPRESA) || ') - ' || RAZAO_SOCIAL
          FROM NORVA_FIS__EMPRESA WHERE CODIGO_EMPRESA = ?1
        UNION ALL SELECT '(0) - Todas ' WHERE ?1 = 0) AS P_EMPRESA,
       ?2, ?3, ?4, ?5, ?6, ?7, 'USER' AS USUARIO, ?8
  FROM (SELECT V.ID_CAMARA, V.SEQUENCIAL_LINHA, V.SEQUENCIAL_PRODUTO,
               CAST(V.CODIGO_PRODUTO AS REAL) AS CODIGO_PRODUTO, V.DESCRICAO_PRODUTO, V.PESO,
               LI.CODIGO_LINHA AS CODIGO_LINHA, LI.DESCRICAO AS DESCRICAO_LINHA, V.QUANTIDADE,
               V.VALOR_KG AS VALOR_UNITARIO,
               CASE WHEN ?9 = 1 THEN E.CODIGO_ENTIDADE END AS CODIGO_FORNECEDOR,
               CASE WHEN ?9 = 1 THEN E.NOME END AS RAZAO_SOCIAL
          FROM NORVA__V_POSICAO_ETIQUETA V
          JOIN NORVA_MAT__ALMOXARIFADO A ON V.CODIGO_ALMOXARIFADO = A.CODIGO_ALMOXARIFADO
          JOIN NORVA_VEN__LINHA LI ON V.SEQUENCIAL_LINHA = LI.SEQUENCIAL_LINHA
          LEFT JOIN NORVA_MAT__CAMARA CA ON V.ID_CAMARA = CA.ID_CAMARA
          LEFT JOIN NORVA_VEN__ITEM_RECEPCAO_PRODUTO IRP ON V.ID_ITEM_RECEPCAO_PRODUTO = IRP.ID_ITEM_RECEPCAO_PRODUTO
          LEFT JOIN NORVA_VEN__RECEPCAO_PRODUTO RP ON IRP.ID_RECEPCAO_PRODUTO = RP.ID_RECEPCAO_PRODUTO
          LEFT JOIN NORVA_VEN__ENTIDADE E ON RP.ID_ENTIDADE = E.ID_ENTIDADE
         WHERE V.CANCELADO = 0
           AND V.EXPEDIDO = 0
           AND V.TIPO = 'E'
           AND ((V.TIPO_CLASSIFICACAO = 'CCO' AND ?10 = 1) OR (V.TIPO_CLASSIFICACAO = 'CSO' AND ?11 = 1)
             OR (V.TIPO_CLASSIFICACAO = 'MIU' AND ?12 = 1) OR (V.TIPO_CLASSIFICACAO = 'SUB' AND ?13 = 1))
           AND (CAST(?18 AS INTEGER) - CAST(V.DATA_PRODUCAO AS INTEGER)) BETWEEN ?14 AND ?15
           AND (?16 = 0 OR CAST(V.CODIGO_PRODUTO AS REAL) = ?16)
           AND ((?17 = 1 AND V.CODIGO_SIF IN (SELECT NUMERO FROM temp.NORVA__CLAUSULA_IN WHERE CHAVE = 2)) OR ?17 = 0)
           AND A.CODIGO_EMPRESA = ?1
           AND V.BLOQUEADO = 0) TM
 GROUP BY SEQUENCIAL_LINHA, CODIGO_LINHA, DESCRICAO_LINHA, SEQUENCIAL_PRODUTO, CAST(CODIGO_PRODUTO AS REAL),
          DESCRICAO_PRODUTO, CODIGO_FORNECEDOR, RAZAO_SOCIAL
 ORDER BY CODIGO_LINHA, CAST(CODIGO_PRODUTO AS REAL), DESCRICAO_PRODUTO, RAZAO_SOCIAL IS NULL, RAZAO_SOCIAL
)SQL";

double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

struct Plain {
    double seconds = 0;
    long rows = 0;
};

Plain runPlain(sqlite3* h, bool analytic)
{
    const auto t0 = Clock::now();
    const double hoje = db::localNow();
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, kPlainSql, -1, &st, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string("plain statement: ") + sqlite3_errmsg(h));
    sqlite3_bind_double(st, 1, 1);
    for (int i = 2; i <= 4; ++i) sqlite3_bind_double(st, i, 0);
    sqlite3_bind_double(st, 5, std::floor(hoje) - 30);
    sqlite3_bind_double(st, 6, std::floor(hoje));
    sqlite3_bind_double(st, 7, hoje);
    sqlite3_bind_double(st, 8, 0);
    sqlite3_bind_int(st, 9, analytic ? 1 : 0);
    for (int i = 10; i <= 13; ++i) sqlite3_bind_double(st, i, 1);
    sqlite3_bind_double(st, 14, 0);
    sqlite3_bind_double(st, 15, 9999);
    sqlite3_bind_double(st, 16, 0);
    sqlite3_bind_double(st, 17, 0);
    sqlite3_bind_double(st, 18, hoje);
    Plain p;
    const int nc = sqlite3_column_count(st);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        for (int i = 0; i < nc; ++i) {
            switch (sqlite3_column_type(st, i)) {
            case SQLITE_TEXT: (void)sqlite3_column_text(st, i); break;
            case SQLITE_INTEGER: (void)sqlite3_column_int64(st, i); break;
            case SQLITE_FLOAT: (void)sqlite3_column_double(st, i); break;
            default: break;
            }
        }
        ++p.rows;
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) throw std::runtime_error("plain statement failed");
    p.seconds = since(t0);
    return p;
}

struct Shown {
    double seconds = 0;
    long rows = 0;
    int pages = 0;
};

// The preview click: the window's guarded run; the preview window's page
// viewer generates the report (what entering its page box does) and draws
// page 1.
Shown runReport(TF_REstoqueFisicoValorizadoQuelmar& w, bool analytic)
{
    w.rdgOpcoesAnaliticoSintetico->SetItemIndex(analytic ? 1 : 0);
    Shown s;
    Clock::time_point t0;
    w.MostraPrevia = [&](report::Report& r) {
        TF_Preview preview(&w);
        preview.ppViewer1->resize(900, 1200);
        preview.ppViewer1->setReport(&r);
        preview.NumEdit1Enter(preview.NumEdit1);
        const QPixmap page = preview.ppViewer1->viewport()->grab(); // page 1 painted
        s.seconds = since(t0);
        s.pages = r.pageCount();
        if (page.isNull() || preview.ppViewer1->currentPage() != 1) throw std::runtime_error("page 1 was not shown");
        preview.ppViewer1->setReport(nullptr);
    };
    t0 = Clock::now();
    w.B_Visualiza->click();
    if (s.seconds == 0) throw std::runtime_error("the preview was not reached");
    s.rows = w.ckbFaixasIdade->isChecked() ? static_cast<long>(w.idade()->produtos())
                                           : static_cast<long>(w.Q_Linha->recordCount());
    return s;
}

long peakKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

int create(const fs::path& dbPath, const fs::path& iniPath, long boxes)
{
    if (fs::exists(dbPath) && fs::exists(iniPath)) return 0;
    std::printf("creating %s (%ld boxes, once)...\n", dbPath.c_str(), boxes);
    std::fflush(stdout);
    fs::remove(dbPath);
    fs::create_directories(dbPath.parent_path());
    erp::writeDemoSettings(iniPath.string(), dbPath.string(), true);
    ::setenv("EST026_SETTINGS", iniPath.c_str(), 1);
    const db::Settings s = db::loadSettings();
    erp::DemoOptions o;
    o.boxes = boxes;
    o.userName = s.userName;
    o.password = s.password;
    o.rolePassword = s.rolePassword;
    erp::createDemoDatabase(dbPath.string(), o);
    return 0;
}

int measure(int argc, char** argv, const fs::path& dbPath, const fs::path& iniPath, int repeat)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::setenv("EST026_SETTINGS", iniPath.c_str(), 1);
    for (const char* v : {"EST026_SERVER_NAME", "EST026_USER_NAME", "EST026_PASSWORD", "EST026_ROLE_PASSWORD"})
        ::unsetenv(v);
    const db::Settings s = db::loadSettings();
    erp::installServer();
    db::Database database("Data_Base");
    db::ParamList p = db::connectionParams(s);
    p.setValue("SERVER NAME", dbPath.string());
    database.setParams(p);
    database.open();
    {
        db::Query q("Data_Base");
        q.setSqlText("BEGIN NORVA.PKG_NORVA.SET_EMPRESA(1); END;");
        q.execSql();
    }
    sqlite3* h = nullptr;
    if (sqlite3_open_v2(dbPath.c_str(), &h, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot open the database file");
    erp::server::initConnection(h, s.userName, s.password);

    ui::MessageScript messages;
    messages.onShow = [](const ui::ShownMessage& m) {
        std::fprintf(stderr, "%s: %s\n", m.title.c_str(), m.text.c_str());
    };
    TF_REstoqueFisicoValorizadoQuelmar w;
    w.FormShow();
    // Every warehouse of the company, every chamber's boxes.
    w.Edt_Almoxarifado->setText("0");
    w.SaiDoCampo(w.Edt_Almoxarifado);
    w.chkListarSomenteCaixasDisponivel->setChecked(false);
    w.ckbListarCaixasProducaoBloqueada->setChecked(false);

    for (bool analytic : {false, true}) {
        // Warm-up of both sides (file cache, cost cache), then alternate.
        Shown best = runReport(w, analytic);
        Plain plain = runPlain(h, analytic);
        if (best.rows != plain.rows)
            throw std::runtime_error("the report read " + std::to_string(best.rows) + " rows, the plain statement " +
                                     std::to_string(plain.rows));
        best.seconds = 1e300;
        plain.seconds = 1e300;
        for (int i = 0; i < repeat; ++i) {
            const Shown r = runReport(w, analytic);
            if (r.seconds < best.seconds) best = r;
            plain.seconds = std::min(plain.seconds, runPlain(h, analytic).seconds);
        }
        std::printf("mode=%s report_s=%.4f plain_s=%.4f rows=%ld pages=%d\n", analytic ? "analytic" : "synthetic",
                    best.seconds, plain.seconds, best.rows, best.pages);
        std::fflush(stdout);
    }
    const long peak = peakKb(); // of the stock report's runs
    {
        // The ageing report (one row a product) against the report statement.
        w.ckbFaixasIdade->setChecked(true);
        Shown best = runReport(w, false);
        Plain plain = runPlain(h, false);
        best.seconds = 1e300;
        plain.seconds = 1e300;
        for (int i = 0; i < repeat; ++i) {
            const Shown r = runReport(w, false);
            if (r.seconds < best.seconds) best = r;
            plain.seconds = std::min(plain.seconds, runPlain(h, false).seconds);
        }
        w.ckbFaixasIdade->setChecked(false);
        std::printf("ageing report_s=%.4f plain_s=%.4f rows=%ld pages=%d\n", best.seconds, plain.seconds, best.rows,
                    best.pages);
        std::fflush(stdout);
    }
    erp::server::finalizeConnection(h);
    sqlite3_close(h);
    std::printf("peak_kb=%ld\n", peak);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        const std::string cmd = argc > 1 ? argv[1] : "";
        if (cmd == "create" && argc == 5) return create(argv[2], argv[3], std::stol(argv[4]));
        if (cmd == "measure" && (argc == 4 || argc == 5))
            return measure(argc, argv, argv[2], argv[3], argc == 5 ? std::max(1, std::stoi(argv[4])) : 3);
        std::fprintf(stderr,
                     "usage: est026-bench-stock-report create DB INI BOXES\n"
                     "       est026-bench-stock-report measure DB INI [REPEAT]\n");
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "est026-bench-stock-report: %s\n", e.what());
        return 1;
    }
}
