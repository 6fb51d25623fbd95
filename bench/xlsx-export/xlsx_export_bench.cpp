// Spreadsheet export benchmark, our side: the report query's 30 fields over
// N rows written by TF_Print_Form5::exportar_excel2.
//
//   xlsx_export_bench ROWS OUT.xlsx [CELLS.tsv]
//
// The rows are the report's own (Q_Linha opened on a demo database) repeated
// and varied up to ROWS, in a table of the same column names and types, read
// through a query as the export window would.  With CELLS.tsv the cells that
// the export writes are dumped there first (for the raw libxlsxwriter and
// openpyxl sides).  Prints one line:
//   rows=N cpu_seconds=S wall_seconds=W peak_kb=P export_peak_kb=E
// cpu_seconds is the process CPU time of the export alone; export_peak_kb is
// the peak resident memory during the export above the memory held before
// it (the query's fetched rows are the caller's, not the export's).
#include "data/helpers.h"
#include "db/db.h"
#include "demo_database.h"
#include "print/C_Print_Form5.h"
#include "reports/q_linha_sql.h"
#include "ui/messages.h"

#include <QApplication>

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

long statusKb(const char* key)
{
    std::ifstream f("/proc/self/status");
    std::string line;
    const std::size_t n = std::strlen(key);
    while (std::getline(f, line))
        if (line.compare(0, n, key) == 0) return std::stol(line.substr(n + 1));
    return 0;
}

double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

const char* declOf(db::FieldType t)
{
    switch (t) {
    case db::FieldType::Integer: return "INTEGER";
    case db::FieldType::Float: return "NUMBER";
    case db::FieldType::Date:
    case db::FieldType::DateTime: return "DATE";
    default: return "VARCHAR2(200)";
    }
}

std::string columnName(const std::string& name)
{
    // ":P_LINHA" and the like: a parameter echoed as a column.
    std::string n;
    for (char c : name)
        if (c != ':') n += c;
    return n;
}

void check(int rc, sqlite3* raw, const char* what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::cerr << what << ": " << sqlite3_errmsg(raw) << "\n";
        std::exit(2);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::cerr << "usage: xlsx_export_bench ROWS OUT.xlsx [CELLS.tsv]\n";
        return 2;
    }
    const long rows = std::stol(argv[1]);
    const std::string out = argv[2];
    const std::string dump = argc > 3 ? argv[3] : "";
    QApplication app(argc, argv);

    testsupport::DemoSetup setup;
    setup.boxes = 400;
    setup.folderPrefix = "est026-xlsx-bench";
    testsupport::SharedDemo& demo = testsupport::sharedDemo(setup);

    // The report query as a run leaves it: its 30 fields and their types.
    db::Query linha("Data_Base");
    linha.setSql(QLinhaSql());
    AlternaSecoesSQL(linha, QLinhaSecoes(), false);
    for (const char* s : {"P_CODIGO_EMPRESA", "P_BLOQUEADO", "P_CANCELADO", "P_EXPEDIDO"})
        AlternaSecoesSQL(linha, {s}, true);
    for (const char* p : {"P_CODIGO_EMPRESA", "LITAR_FORNECEDOR", "P_TENDAL", "P_DESOSSA", "P_MIUDO", "P_SUBPRODUTO"})
        if (auto* x = linha.findParam(p)) x->setAsFloat(1);
    for (const char* p : {"P_LINHA", "P_CAMARA", "P_CONTRATO", "P_ID_TIPO_CONSERVACAO", "P_DIA_ESTOQUE_INI",
                          "P_CODIGO_PRODUTO", "FILTRA_SIF"})
        if (auto* x = linha.findParam(p)) x->setAsFloat(0);
    if (auto* x = linha.findParam("P_DIA_ESTOQUE_FIM")) x->setAsFloat(99999);
    for (const char* p : {"P_DATA_INICIAL", "P_DATA_FINAL", "DATA_BASE"})
        if (auto* x = linha.findParam(p)) x->setAsDate(db::makeDate(2024, 3, 10));
    linha.open();
    const int fields = linha.fieldCount();
    if (linha.recordCount() == 0 || fields != 30) {
        std::cerr << "the report query gave " << linha.recordCount() << " rows of " << fields << " fields\n";
        return 2;
    }

    // A table of the same columns, filled with the report's rows repeated,
    // numbers and dates varied by row.
    {
        sqlite3* raw = nullptr;
        check(sqlite3_open(demo.path.c_str(), &raw), raw, "open");
        std::string create = "CREATE TABLE NORVA__BENCH_LINHA (";
        std::string insert = "INSERT INTO NORVA__BENCH_LINHA VALUES (";
        for (int i = 0; i < fields; ++i) {
            create += (i ? ", \"" : "\"") + columnName(linha.field(i).name()) + "\" " + declOf(linha.field(i).type());
            insert += i ? ", ?" : "?";
        }
        check(sqlite3_exec(raw, (create + ")").c_str(), nullptr, nullptr, nullptr), raw, "create");
        check(sqlite3_exec(raw, "BEGIN", nullptr, nullptr, nullptr), raw, "begin");
        sqlite3_stmt* st = nullptr;
        check(sqlite3_prepare_v2(raw, (insert + ")").c_str(), -1, &st, nullptr), raw, "prepare");
        const int base = linha.recordCount();
        for (long r = 0; r < rows; ++r) {
            linha.moveTo(static_cast<int>(r % base));
            for (int i = 0; i < fields; ++i) {
                db::Field& f = linha.field(i);
                if (f.isNull()) {
                    sqlite3_bind_null(st, i + 1);
                    continue;
                }
                switch (f.type()) {
                case db::FieldType::Integer: sqlite3_bind_int64(st, i + 1, f.value().toInt64() + r % 7); break;
                case db::FieldType::Float:
                    sqlite3_bind_double(st, i + 1, f.asFloat() * (1.0 + (r % 97) / 1000.0));
                    break;
                case db::FieldType::Date:
                case db::FieldType::DateTime: {
                    const std::string iso = db::formatIsoDate(f.asDateTime() + r % 365);
                    sqlite3_bind_text(st, i + 1, iso.c_str(), -1, SQLITE_TRANSIENT);
                    break;
                }
                default: {
                    const std::string t = f.displayText();
                    sqlite3_bind_text(st, i + 1, t.c_str(), -1, SQLITE_TRANSIENT);
                }
                }
            }
            check(sqlite3_step(st), raw, "insert");
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        check(sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr), raw, "commit");
        sqlite3_close(raw);
    }

    db::Query q("Data_Base");
    q.setSqlText("SELECT * FROM NORVA.BENCH_LINHA");
    q.open();
    for (int i = 0; i < fields; ++i) q.field(i).setDisplayLabel(linha.field(i).displayName());

    if (!dump.empty()) {
        // Types, titles, then one line per row: the cells the export writes.
        std::FILE* f = std::fopen(dump.c_str(), "w");
        for (int i = 0; i < fields; ++i) {
            const char* t = "s";
            switch (q.field(i).type()) {
            case db::FieldType::Integer: t = "i"; break;
            case db::FieldType::Float: t = "n"; break;
            case db::FieldType::Date:
            case db::FieldType::DateTime: t = "d"; break;
            default: break;
            }
            std::fprintf(f, "%s%s", i ? "\t" : "", t);
        }
        std::fputc('\n', f);
        for (int i = 0; i < fields; ++i) std::fprintf(f, "%s%s", i ? "\t" : "", q.field(i).displayName().c_str());
        std::fputc('\n', f);
        for (q.first(); !q.eof(); q.next()) {
            for (int i = 0; i < fields; ++i) {
                db::Field& fl = q.field(i);
                if (i) std::fputc('\t', f);
                switch (fl.type()) {
                case db::FieldType::Integer:
                    std::fprintf(f, "%lld", static_cast<long long>(fl.isNull() ? 0 : fl.value().toInt64()));
                    break;
                case db::FieldType::Float: std::fprintf(f, "%.17g", fl.asFloat()); break;
                case db::FieldType::Date:
                case db::FieldType::DateTime: std::fprintf(f, "%.17g", fl.isNull() ? 0.0 : fl.asDateTime()); break;
                default: std::fputs(fl.displayText().c_str(), f);
                }
            }
            std::fputc('\n', f);
        }
        std::fclose(f);
    }

    TF_Print_Form5 form;
    ui::MessageScript msgs;
    msgs.answer(ui::MsgResult::No);

    const long before = statusKb("VmRSS");
    {
        std::ofstream clear("/proc/self/clear_refs");
        clear << "5"; // the peak starts again from the memory held now
    }
    const double c0 = cpuSeconds();
    const auto w0 = std::chrono::steady_clock::now();
    form.exportar_excel2(&q, out);
    const double cpu = cpuSeconds() - c0;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
    const long peak = statusKb("VmHWM");

    if (msgs.shown().size() != 1 || msgs.shown()[0].text.rfind("Exportação concluída", 0) != 0) {
        std::cerr << "the export failed: " << (msgs.shown().empty() ? "" : msgs.shown()[0].text) << "\n";
        return 1;
    }
    std::printf("rows=%ld cpu_seconds=%.4f wall_seconds=%.4f peak_kb=%ld export_peak_kb=%ld\n", rows, cpu, wall, peak,
                std::max(0L, peak - before));
    return 0;
}
