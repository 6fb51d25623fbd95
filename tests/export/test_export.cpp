// The exports of the report form base and the export window, on the demo
// ERP database: every workbook is read back by openpyxl, one of each kind
// is opened in LibreOffice Calc, PDF files are read by pdftotext; spreadsheet
// programs are started from a controlled PATH that records their calls.
#include "data/QueryPipeline.h"
#include "data/helpers.h"
#include "db/db.h"
#include "demo_database.h"
#include "print/C_Print_Form5.h"
#include "print/Exportacao.h"
#include "print/Exportador.h"
#include "print/U_RelatorioExportar.h"
#include "report/report.h"
#include "reports/q_linha_sql.h"
#include "sheet/opener.h"
#include "sheet/sheet.h"
#include "ui/application.h"
#include "ui/guard.h"
#include "ui/messages.h"
#include "ui/modal.h"
#include "ui/wait_cursor.h"
#include "xlsx_readback.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using xlsxcheck::Book;

namespace {

const std::string kScripts = EST026_SHEET_SCRIPTS;
const std::string kPerguntaAbrir = "Exportação concluída! \r\nDeseja visualizar a planilha?";
const std::string kErroGerar =
    "Erro ao Gerar Arquivo! Por favor verifique se esta instalado o programa: Office ou OpenOffice.";
const std::string kSobrescrever = "O Arquivo informado já existe. \r\nDeseja sobrescrever o arquivo existente?";
const std::string kSucesso = "Relatório exportado com sucesso";
const std::string kAviso = "Não foi possível iniciar o Microsoft Excel ou o OpenOffice.\r\n"
                           "Verifique se algum destes softwares estão instalado!";

std::string slurp(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

class TempDir {
public:
    TempDir()
    {
        std::string t = (fs::temp_directory_path() / "est026-export-XXXXXX").string();
        path_ = ::mkdtemp(t.data());
    }
    ~TempDir()
    {
        std::error_code ec;
        fs::permissions(path_, fs::perms::owner_all, ec);
        fs::remove_all(path_, ec);
    }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }
    std::vector<std::string> names() const
    {
        std::vector<std::string> n;
        for (auto& e : fs::directory_iterator(path_)) n.push_back(e.path().filename().string());
        std::sort(n.begin(), n.end());
        return n;
    }

private:
    std::string path_;
};

// A folder of recording programs that is the whole PATH while it lives.
class FakePath {
public:
    FakePath()
    {
        std::string t = (fs::temp_directory_path() / "est026-path-XXXXXX").string();
        dir_ = ::mkdtemp(t.data());
        fs::create_directory(dir_ + "/bin");
        const char* p = std::getenv("PATH");
        old_ = p ? p : "";
        ::setenv("PATH", (dir_ + "/bin").c_str(), 1);
        sheet::setOpenerGrace(300ms);
    }
    ~FakePath()
    {
        ::setenv("PATH", old_.c_str(), 1);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    void program(const std::string& name, int exitCode)
    {
        const std::string path = dir_ + "/bin/" + name;
        std::ofstream f(path);
        f << "#!/bin/sh\nprintf '%s' \"" << name << "\" >> '" << dir_ << "/calls.log'\n"
          << "for a in \"$@\"; do printf ' [%s]' \"$a\" >> '" << dir_ << "/calls.log'; done\n"
          << "echo >> '" << dir_ << "/calls.log'\nexit " << exitCode << "\n";
        f.close();
        ::chmod(path.c_str(), 0755);
    }
    std::string calls() const { return slurp(dir_ + "/calls.log"); }

private:
    std::string dir_, old_;
};

testsupport::SharedDemo& demo() { return testsupport::sharedDemo(); }

// A table of every kind of column, with a null in each typed one, made in
// the demo database file beside the ERP's tables.
void makeKindsTable()
{
    static bool made = false;
    if (made) return;
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(demo().path.c_str(), &raw), SQLITE_OK);
    const char* sql = "CREATE TABLE NORVA__EXPORTA_TIPOS (ID INTEGER, TEXTO VARCHAR2(40), INTEIRO INTEGER, "
                      "REAL NUMBER, DATA DATE, DATAHORA DATE, CODIGO VARCHAR2(10));"
                      "INSERT INTO NORVA__EXPORTA_TIPOS VALUES (1, 'Câmara 1', 42, 1234.5678, "
                      "'2024-03-05', '2024-03-05 14:30:15', '00123');"
                      "INSERT INTO NORVA__EXPORTA_TIPOS VALUES (2, '05/03/2024', -7, -0.25, "
                      "'1999-12-31', '2000-01-01 00:00:01', '05/03/2024');"
                      "INSERT INTO NORVA__EXPORTA_TIPOS VALUES (3, NULL, NULL, NULL, NULL, NULL, NULL);";
    char* err = nullptr;
    EXPECT_EQ(sqlite3_exec(raw, sql, nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
    sqlite3_free(err);
    sqlite3_close(raw);
    made = true;
}

std::unique_ptr<db::Query> kindsQuery(const std::string& where = "")
{
    makeKindsTable();
    auto q = std::make_unique<db::Query>("Data_Base");
    q->setSqlText("SELECT TEXTO, INTEIRO, REAL, DATA, DATAHORA, CODIGO FROM NORVA.EXPORTA_TIPOS " + where +
                  " ORDER BY ID");
    q->open();
    return q;
}

// The report's own query, opened as a run leaves it (current stock of
// company 1, analytic: one line per product and supplier).
std::unique_ptr<db::Query> reportQuery()
{
    demo();
    auto q = std::make_unique<db::Query>("Data_Base");
    q->setSql(QLinhaSql());
    AlternaSecoesSQL(*q, QLinhaSecoes(), false);
    for (const char* s : {"P_CODIGO_EMPRESA", "P_BLOQUEADO", "P_CANCELADO", "P_EXPEDIDO"})
        AlternaSecoesSQL(*q, {s}, true);
    auto f = [&](const char* name, double v) {
        if (auto* p = q->findParam(name)) p->setAsFloat(v);
    };
    f("P_CODIGO_EMPRESA", 1);
    f("P_LINHA", 0);
    f("P_CAMARA", 0);
    f("P_CONTRATO", 0);
    f("P_ID_TIPO_CONSERVACAO", 0);
    f("LITAR_FORNECEDOR", 1);
    f("P_TENDAL", 1);
    f("P_DESOSSA", 1);
    f("P_MIUDO", 1);
    f("P_SUBPRODUTO", 1);
    f("P_DIA_ESTOQUE_INI", 0);
    f("P_DIA_ESTOQUE_FIM", 99999);
    f("P_CODIGO_PRODUTO", 0);
    f("FILTRA_SIF", 0);
    for (const char* d : {"P_DATA_INICIAL", "P_DATA_FINAL", "DATA_BASE"})
        if (auto* p = q->findParam(d)) p->setAsDate(db::makeDate(2024, 3, 10));
    q->open();
    return q;
}

Book readBack(const std::string& path)
{
    Book b = xlsxcheck::read(path, kScripts);
    EXPECT_TRUE(b.ok) << b.error;
    return b;
}

// Expected cell of exportar_excel2 for a field of the current record.
xlsxcheck::CellValue typedCell(db::Field& f)
{
    xlsxcheck::CellValue c;
    char buf[64];
    switch (f.type()) {
    case db::FieldType::Float:
    case db::FieldType::Integer:
        c.type = "n";
        c.number = f.isNull() ? 0 : f.value().toDouble();
        c.text = QString::number(c.number, 'g', 17).toStdString();
        return c;
    case db::FieldType::Date:
    case db::FieldType::DateTime: {
        c.type = "d";
        if (f.isNull()) {
            c.text = "T00:00:00"; // openpyxl reads the origin as a time of day
            return c;
        }
        int y, m, d, hh, nn, ss;
        db::decodeDateTime(f.asDateTime(), y, m, d, hh, nn, ss);
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", y, m, d, hh, nn, ss);
        c.text = buf;
        return c;
    }
    default:
        c.type = "s";
        c.text = f.displayText();
        return c;
    }
}

// Compares a sheet with what exportar_excel2 writes for the query.
void expectTypedSheet(const xlsxcheck::SheetData& s, db::Query& q)
{
    EXPECT_EQ(s.name, "Relatório");
    for (int i = 0; i < q.fieldCount(); ++i) {
        const auto* t = s.at(0, i);
        ASSERT_NE(t, nullptr) << "title " << i;
        EXPECT_EQ(t->type, "s");
        EXPECT_EQ(t->text, q.field(i).displayName());
    }
    int row = 0;
    for (q.first(); !q.eof(); q.next()) {
        ++row;
        for (int i = 0; i < q.fieldCount(); ++i) {
            auto want = typedCell(q.field(i));
            const auto* got = s.at(row, i);
            if (want.type == "s" && want.text.empty()) {
                EXPECT_EQ(got, nullptr) << "row " << row << " field " << q.field(i).name();
                continue;
            }
            ASSERT_NE(got, nullptr) << "row " << row << " field " << q.field(i).name();
            EXPECT_EQ(got->type, want.type) << "row " << row << " field " << q.field(i).name();
            if (want.type == "n")
                EXPECT_DOUBLE_EQ(got->number, want.number) << "row " << row << " field " << q.field(i).name();
            else
                EXPECT_EQ(got->text, want.text) << "row " << row << " field " << q.field(i).name();
        }
    }
    EXPECT_EQ(s.rows(), row + 1);
}

class Exports : public ::testing::Test {
protected:
    void SetUp() override
    {
        demo();
        ui::setExceptionHandler([this](const std::exception& e) { handled.push_back(e.what()); });
    }
    void TearDown() override { ui::resetExceptionHandler(); }

    std::vector<std::string> texts() const
    {
        std::vector<std::string> t;
        for (auto& m : msgs.shown()) t.push_back(m.text);
        return t;
    }

    TempDir dir;
    ui::MessageScript msgs;
    std::vector<std::string> handled;
};

} // namespace

// ------------------------------------------------------------ exportar_excel2

TEST_F(Exports, TypedWorkbookOfTheReportQuery)
{
    auto q = reportQuery();
    ASSERT_GT(q->recordCount(), 0);
    ASSERT_EQ(q->fieldCount(), 30);
    std::set<db::FieldType> kinds;
    for (int i = 0; i < q->fieldCount(); ++i) kinds.insert(q->field(i).type());
    EXPECT_TRUE(kinds.count(db::FieldType::Float) && kinds.count(db::FieldType::String) &&
                (kinds.count(db::FieldType::Date) || kinds.count(db::FieldType::DateTime)));

    TF_Print_Form5 form;
    msgs.answer(ui::MsgResult::No);
    const std::string path = dir.file("estoque.xlsx");
    form.exportar_excel2(q.get(), path);
    ASSERT_EQ(texts(), std::vector<std::string>{kPerguntaAbrir});
    EXPECT_EQ(msgs.shown()[0].title, ".:: Processo Concluído ::.");
    EXPECT_EQ(msgs.shown()[0].icon, ui::MsgIcon::Question);
    EXPECT_EQ(msgs.shown()[0].buttons, ui::BtnYes | ui::BtnNo);
    EXPECT_TRUE(q->eof()) << "the query is left at its end";

    Book b = readBack(path);
    ASSERT_EQ(b.sheets.size(), 2u);
    expectTypedSheet(b.sheets[0], *q);
    EXPECT_EQ(b.sheets[1].name, "Sheet2");
    EXPECT_TRUE(b.sheets[1].cells.empty());
    // No formatting but the date-times' own: no widths, no styles.
    EXPECT_TRUE(b.sheets[0].widths.empty());
    EXPECT_EQ(xlsxcheck::libreOfficeDisagrees(path, kScripts), "");
}

TEST_F(Exports, TypedWorkbookOfEveryKindOfField)
{
    auto q = kindsQuery();
    TF_Print_Form5 form;
    msgs.answer(ui::MsgResult::No);
    const std::string path = dir.file("tipos.xlsx");
    form.exportar_excel2(q.get(), path);
    Book b = readBack(path);
    ASSERT_EQ(b.sheets.size(), 2u);
    expectTypedSheet(b.sheets[0], *q);
    const auto& s = b.sheets[0];
    // The cases that tell the two exports apart, spelled out.
    EXPECT_EQ(s.at(1, 5)->type, "s");
    EXPECT_EQ(s.at(1, 5)->text, "00123");
    EXPECT_EQ(s.at(2, 0)->text, "05/03/2024");
    EXPECT_EQ(s.at(2, 0)->type, "s");
    EXPECT_EQ(s.at(3, 2)->type, "n"); // null number
    EXPECT_EQ(s.at(3, 2)->number, 0);
    EXPECT_EQ(s.at(3, 1)->number, 0); // null integer
    EXPECT_EQ(s.at(1, 4)->text, "2024-03-05T14:30:15");
    EXPECT_EQ(s.at(3, 0), nullptr); // null text: empty
    EXPECT_EQ(xlsxcheck::libreOfficeDisagrees(path, kScripts), "");
}

TEST_F(Exports, TypedWorkbookEdgeCases)
{
    TF_Print_Form5 form;
    // An empty query: the title row only.
    {
        auto q = kindsQuery("WHERE ID > 100");
        msgs.answer(ui::MsgResult::No);
        form.exportar_excel2(q.get(), dir.file("vazio.xlsx"));
        Book b = readBack(dir.file("vazio.xlsx"));
        ASSERT_EQ(b.sheets.size(), 2u);
        EXPECT_EQ(b.sheets[0].name, "Relatório");
        EXPECT_EQ(b.sheets[0].rows(), 1);
        EXPECT_EQ(b.sheets[0].cells.size(), 6u);
    }
    // The same form again, over an existing file: replaced without a
    // question; the writer now holds the data sheet and two empty ones.
    {
        std::ofstream(dir.file("existe.xlsx")) << "old";
        auto q = kindsQuery();
        msgs.clear();
        msgs.answer(ui::MsgResult::No);
        form.exportar_excel2(q.get(), dir.file("existe.xlsx"));
        EXPECT_EQ(texts(), std::vector<std::string>{kPerguntaAbrir});
        Book b = readBack(dir.file("existe.xlsx"));
        ASSERT_EQ(b.sheets.size(), 3u);
        EXPECT_EQ(b.sheets[0].name, "Relatório");
        EXPECT_EQ(b.sheets[0].rows(), 4);
        EXPECT_EQ(b.sheets[1].name, "Sheet2");
        EXPECT_EQ(b.sheets[2].name, "Sheet3");
        EXPECT_TRUE(b.sheets[1].cells.empty());
        EXPECT_TRUE(b.sheets[2].cells.empty());
        EXPECT_EQ(form.XLS().fileName(), dir.file("existe.xlsx"));
        EXPECT_EQ(&form.XLS(), &form.exportador().XLS()); // the form's exporter holds it
        EXPECT_EQ(xlsxcheck::libreOfficeDisagrees(dir.file("existe.xlsx"), kScripts), "");
    }
    // A path without extension is used as it is.
    {
        auto q = kindsQuery();
        msgs.answer(ui::MsgResult::No);
        form.exportar_excel2(q.get(), dir.file("semextensao"));
        EXPECT_TRUE(fs::exists(dir.file("semextensao")));
        EXPECT_EQ(readBack(dir.file("semextensao")).sheets.size(), 4u);
    }
}

TEST_F(Exports, TypedWorkbookWithoutAWindow)
{
    // The writer of exportar_excel2 without the question, as a tool uses it.
    auto q = reportQuery();
    const std::string path = dir.file("ferramenta.xlsx");
    exportacao::gravaPlanilha(*q, path);
    EXPECT_TRUE(msgs.shown().empty());
    Book b = readBack(path);
    ASSERT_EQ(b.sheets.size(), 2u);
    expectTypedSheet(b.sheets[0], *q);
    EXPECT_THROW(exportacao::gravaPlanilha(*q, dir.file("nao/existe.xlsx")), sheet::Error);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"ferramenta.xlsx"});
}

TEST_F(Exports, TypedWorkbookFailuresAreShownAndLeaveNoFile)
{
    TF_Print_Form5 form;
    auto q = kindsQuery();
    struct Case {
        std::string name, path;
    } cases[] = {
        {"missing folder", dir.file("nao/existe.xlsx")},
        {"empty path", ""},
        {"a folder", dir.path()},
    };
    for (auto& c : cases) {
        msgs.clear();
        form.exportar_excel2(q.get(), c.path);
        ASSERT_EQ(msgs.shown().size(), 1u) << c.name;
        EXPECT_EQ(msgs.shown()[0].text, kErroGerar) << c.name;
        EXPECT_EQ(msgs.shown()[0].icon, ui::MsgIcon::Information) << c.name;
        EXPECT_EQ(msgs.shown()[0].buttons, ui::BtnOk) << c.name;
    }
    EXPECT_TRUE(handled.empty());
    EXPECT_TRUE(dir.names().empty());

    // A read-only folder with an earlier file: the file stays as it was.
    // (Checked as an unprivileged user: permissions do not bind root.)
    fs::create_directory(dir.file("ro"));
    std::ofstream(dir.file("ro/estoque.xlsx")) << "earlier";
    ::chmod(dir.file("ro").c_str(), 0555);
    if (::geteuid() != 0) {
        msgs.clear();
        form.exportar_excel2(q.get(), dir.file("ro/estoque.xlsx"));
        EXPECT_EQ(texts(), std::vector<std::string>{kErroGerar});
        EXPECT_EQ(slurp(dir.file("ro/estoque.xlsx")), "earlier");
    }
    std::vector<std::string> ro;
    for (auto& e : fs::directory_iterator(dir.file("ro"))) ro.push_back(e.path().filename().string());
    EXPECT_EQ(ro, std::vector<std::string>{"estoque.xlsx"});

    // No query at all: the same message.
    msgs.clear();
    form.exportar_excel2(nullptr, dir.file("x.xlsx"));
    EXPECT_EQ(texts(), std::vector<std::string>{kErroGerar});
}

TEST_F(Exports, AnswerYesShowsTheWorkbookThroughTheOpener)
{
    FakePath path;
    path.program("xdg-open", 0);
    path.program("soffice", 0);
    auto q = kindsQuery();
    TF_Print_Form5 form;
    msgs.answer(ui::MsgResult::Yes);
    form.exportar_excel2(q.get(), dir.file("ver.xlsx"));
    EXPECT_EQ(texts(), std::vector<std::string>{kPerguntaAbrir});
    EXPECT_EQ(path.calls(), "xdg-open [" + dir.file("ver.xlsx") + "]\n");
}

// ------------------------------------------------------------ the opener

TEST_F(Exports, OpenerTriesTheDefaultApplicationThenCalcThenWarns)
{
    struct Case {
        std::string name;
        int xdg, soffice; // exit codes; -1: program missing
        std::string calls;
        bool warned;
    } cases[] = {
        {"default application", 0, 0, "xdg-open [F]\n", false},
        {"no default application", 3, 0, "xdg-open [F]\nsoffice [--calc] [F]\n", false},
        {"no xdg-open", -1, 0, "soffice [--calc] [F]\n", false},
        {"both fail", 4, 1, "xdg-open [F]\nsoffice [--calc] [F]\n", true},
        {"neither installed", -1, -1, "", true},
    };
    const std::string file = dir.file("rel 1.xlsx");
    for (auto& c : cases) {
        FakePath path;
        if (c.xdg >= 0) path.program("xdg-open", c.xdg);
        if (c.soffice >= 0) path.program("soffice", c.soffice);
        TF_Print_Form5 form;
        msgs.clear();
        EXPECT_NO_THROW(form.AbrePlanilha(file)) << c.name;
        std::string calls = c.calls;
        for (auto at = calls.find("[F]"); at != std::string::npos; at = calls.find("[F]"))
            calls.replace(at, 3, "[" + file + "]");
        EXPECT_EQ(path.calls(), calls) << c.name;
        if (c.warned) {
            ASSERT_EQ(msgs.shown().size(), 1u) << c.name;
            EXPECT_EQ(msgs.shown()[0].text, kAviso);
            EXPECT_EQ(msgs.shown()[0].title, ".:: Advertência ::.");
            EXPECT_EQ(msgs.shown()[0].icon, ui::MsgIcon::Warning);
            EXPECT_EQ(msgs.shown()[0].buttons, ui::BtnOk);
        } else {
            EXPECT_TRUE(msgs.shown().empty()) << c.name;
        }
        if (c.soffice == 0 && c.xdg != 0) {
            EXPECT_TRUE(form.ultimaAberturaCalc().started());
            EXPECT_EQ(form.ultimoDocumentoCalc(), "file://" + dir.path() + "/rel%201.xlsx");
        }
        if (c.xdg == 0) { EXPECT_TRUE(form.ultimaAberturaPadrao().started()); }
    }
}

TEST_F(Exports, OpenerGivesProgramsAnAbsolutePath)
{
    FakePath path;
    path.program("xdg-open", 0);
    TF_Print_Form5 form;
    const auto cwd = fs::current_path();
    fs::current_path(dir.path());
    form.AbrePlanilha("-rel.xlsx"); // would read as an option if passed as it is
    fs::current_path(cwd);
    EXPECT_EQ(path.calls(), "xdg-open [" + fs::canonical(dir.path()).string() + "/-rel.xlsx]\n");
}

// ------------------------------------------------------------ exportar_excel

TEST_F(Exports, TextTypedWorkbook)
{
    auto q = kindsQuery();
    TF_Print_Form5 form;
    const std::string path = dir.file("texto.xlsx");
    form.exportar_excel(q.get(), path, 0);
    EXPECT_EQ(texts(), std::vector<std::string>{kSucesso});
    EXPECT_EQ(msgs.shown()[0].icon, ui::MsgIcon::Information);
    EXPECT_EQ(form.cursor().shape(), Qt::ArrowCursor);
    EXPECT_TRUE(q->eof());

    Book b = readBack(path);
    ASSERT_EQ(b.sheets.size(), 1u);
    const auto& s = b.sheets[0];
    struct Expect {
        int row, col;
        std::string type, text;
        double number;
    } expect[] = {
        {0, 0, "s", "TEXTO", 0},
        {0, 5, "s", "CODIGO", 0},
        {1, 0, "s", "Câmara 1", 0},
        {1, 1, "n", "", 42},
        {1, 2, "n", "", 1234.5678},
        {1, 3, "d", "2024-03-05T00:00:00", 0},
        {1, 4, "s", "05/03/2024 14:30:15", 0}, // a date with a time does not read as a date
        {1, 5, "n", "", 123}, // 00123 becomes the number 123
        {2, 0, "d", "2024-03-05T00:00:00", 0}, // 05/03/2024 becomes a date
        {2, 1, "n", "", -7},
        {2, 2, "n", "", -0.25},
        {2, 3, "d", "1999-12-31T00:00:00", 0},
        {2, 5, "d", "2024-03-05T00:00:00", 0},
    };
    for (auto& e : expect) {
        const auto* c = s.at(e.row, e.col);
        ASSERT_NE(c, nullptr) << e.row << "," << e.col;
        EXPECT_EQ(c->type, e.type) << e.row << "," << e.col;
        if (e.type == "n")
            EXPECT_DOUBLE_EQ(c->number, e.number) << e.row << "," << e.col;
        else
            EXPECT_EQ(c->text, e.text) << e.row << "," << e.col;
    }
    // The null row: empty cells.
    for (int c = 0; c < 6; ++c) EXPECT_EQ(s.at(3, c), nullptr) << c;
    // Widths: 8.43 by default; a title longer than that gets its length + 3,
    // a value longer than the width its length + 10; nulls change nothing.
    // Column A: "05/03/2024" (10) > 8.43 -> 20; "Câmara 1" (8) does not grow it.
    // Column E: "05/03/2024 14:30:15" (19) -> 29.
    // Column F: "05/03/2024" (10) -> 20.  B, C, D: no text longer than 8.43...
    //   C: "1234.5678" (9) -> 19; D: "05/03/2024" (10) -> 20.
    auto width = [&](const char* col) {
        auto it = s.widths.find(col);
        return it == s.widths.end() ? 8.43 : it->second;
    };
    EXPECT_NEAR(width("A"), 20.71, 0.1);
    EXPECT_NEAR(width("B"), 8.43, 0.1);
    EXPECT_NEAR(width("C"), 19.71, 0.1);
    EXPECT_NEAR(width("D"), 20.71, 0.1);
    EXPECT_NEAR(width("E"), 29.71, 0.1);
    EXPECT_NEAR(width("F"), 20.71, 0.1);
    EXPECT_EQ(xlsxcheck::libreOfficeDisagrees(path, kScripts), "");
}

TEST_F(Exports, TextTypedWorkbookEdgeCases)
{
    TF_Print_Form5 form;
    // Three of six fields.
    {
        auto q = kindsQuery();
        form.exportar_excel(q.get(), dir.file("tres.xlsx"), 3);
        Book b = readBack(dir.file("tres.xlsx"));
        ASSERT_EQ(b.sheets.size(), 1u);
        int maxCol = -1;
        for (auto& [rc, v] : b.sheets[0].cells) maxCol = std::max(maxCol, rc.second);
        EXPECT_EQ(maxCol, 2);
        EXPECT_EQ(b.sheets[0].at(0, 2)->text, "REAL");
    }
    // An empty query: no title row, but a saved workbook and the message.
    {
        auto q = kindsQuery("WHERE ID > 100");
        msgs.clear();
        form.exportar_excel(q.get(), dir.file("vazio.xlsx"), 0);
        EXPECT_EQ(texts(), std::vector<std::string>{kSucesso});
        Book b = readBack(dir.file("vazio.xlsx"));
        ASSERT_EQ(b.sheets.size(), 1u);
        EXPECT_TRUE(b.sheets[0].cells.empty());
    }
    // An existing file: No writes nothing and shows nothing more; Yes replaces it.
    {
        std::ofstream(dir.file("existe.xlsx")) << "earlier";
        auto q = kindsQuery();
        msgs.clear();
        msgs.answer(ui::MsgResult::No);
        form.exportar_excel(q.get(), dir.file("existe.xlsx"), 0);
        ASSERT_EQ(texts(), std::vector<std::string>{kSobrescrever});
        EXPECT_EQ(msgs.shown()[0].icon, ui::MsgIcon::Warning);
        EXPECT_EQ(msgs.shown()[0].buttons, ui::BtnYes | ui::BtnNo);
        EXPECT_EQ(slurp(dir.file("existe.xlsx")), "earlier");
        msgs.clear();
        msgs.answer(ui::MsgResult::Yes);
        form.exportar_excel(q.get(), dir.file("existe.xlsx"), 0);
        EXPECT_EQ(texts(), (std::vector<std::string>{kSobrescrever, kSucesso}));
        EXPECT_EQ(readBack(dir.file("existe.xlsx")).sheets[0].rows(), 3);
    }
    // More columns than fields: the error goes on to the caller's handler,
    // no message, no file, the cursor restored.
    {
        auto q = kindsQuery();
        msgs.clear();
        EXPECT_THROW(form.exportar_excel(q.get(), dir.file("demais.xlsx"), 7), std::exception);
        EXPECT_TRUE(msgs.shown().empty());
        EXPECT_FALSE(fs::exists(dir.file("demais.xlsx")));
        EXPECT_EQ(form.cursor().shape(), Qt::ArrowCursor);
    }
    // A failing save: no message, no file.
    {
        auto q = kindsQuery();
        msgs.clear();
        EXPECT_THROW(form.exportar_excel(q.get(), dir.file("nao/existe.xlsx"), 0), sheet::Error);
        EXPECT_TRUE(msgs.shown().empty());
    }
}

TEST(ExportText, ReadsNumbersAndDatesAsTheModuleWritesThem)
{
    struct Case {
        std::string text;
        bool number, date;
        double value;
    } cases[] = {
        {"00123", true, false, 123},
        {" 1.5 ", true, false, 1.5},
        {"-2e3", true, false, -2000},
        {"1,5", false, false, 0},
        {"05/03/2024", false, true, db::makeDate(2024, 3, 5)},
        {"5/3/2024", false, true, db::makeDate(2024, 3, 5)},
        {"29/02/2024", false, true, db::makeDate(2024, 2, 29)},
        {"29/02/2023", false, false, 0},
        {"31/04/2024", false, false, 0},
        {"05/03/2024 10:00:00", false, false, 0},
        {"2024-03-05", false, false, 0},
        {"05/03/202", false, false, 0},
        {"", false, false, 0},
        {"abc", false, false, 0},
    };
    for (auto& c : cases) {
        double v = 0;
        EXPECT_EQ(exportacao::lerNumero(c.text, v), c.number) << c.text;
        if (c.number) { EXPECT_DOUBLE_EQ(v, c.value) << c.text; }
        double d = 0;
        bool isDate = !c.number && exportacao::lerData(c.text, d);
        EXPECT_EQ(isDate, c.date) << c.text;
        if (c.date) { EXPECT_DOUBLE_EQ(d, c.value) << c.text; }
    }
}

// ------------------------------------------------------------ exportar_pdf

namespace {

struct SmallReport {
    std::unique_ptr<db::Query> q = kindsQuery();
    QueryPipeline pipe{q.get()};
    report::Report r;
    SmallReport()
    {
        r.setPipeline(&pipe);
        r.detail.height = 6;
        r.detail.add({.name = "texto", .left = 10, .width = 80, .content = report::DataText{.field = "CODIGO"}});
        r.pageHeader.height = 8;
        r.pageHeader.add({.name = "titulo", .left = 10, .width = 100, .content = report::Label{"Estoque exportado"}});
    }
};

std::string pdfText(const std::string& path)
{
    std::string out;
    xlsxcheck::run("pdftotext -layout " + xlsxcheck::shellQuote(path) + " - 2>&1", out);
    return out;
}

} // namespace

TEST_F(Exports, PdfExport)
{
    TF_Print_Form5 form;
    SmallReport rep;
    const std::string path = dir.file("estoque.pdf");
    form.exportar_pdf(&rep.r, path);
    EXPECT_EQ(texts(), std::vector<std::string>{kSucesso});
    EXPECT_EQ(rep.r.deviceType, report::DeviceType::PDFFile);
    EXPECT_EQ(rep.r.outputFileName, path);
    EXPECT_FALSE(rep.r.showPrintDialog);
    std::string text = pdfText(path);
    EXPECT_NE(text.find("Estoque exportado"), std::string::npos) << text;
    EXPECT_NE(text.find("00123"), std::string::npos) << text;

    // Existing file, No: nothing written, nothing more shown, settings untouched.
    SmallReport other;
    other.r.showPrintDialog = true;
    std::ofstream(dir.file("existe.pdf")) << "earlier";
    msgs.clear();
    msgs.answer(ui::MsgResult::No);
    form.exportar_pdf(&other.r, dir.file("existe.pdf"));
    EXPECT_EQ(texts(), std::vector<std::string>{kSobrescrever});
    EXPECT_EQ(slurp(dir.file("existe.pdf")), "earlier");
    EXPECT_EQ(other.r.deviceType, report::DeviceType::Screen);
    EXPECT_TRUE(other.r.outputFileName.empty());
    EXPECT_TRUE(other.r.showPrintDialog);
    // Yes: replaced, and the message.
    msgs.clear();
    msgs.answer(ui::MsgResult::Yes);
    form.exportar_pdf(&other.r, dir.file("existe.pdf"));
    EXPECT_EQ(texts(), (std::vector<std::string>{kSobrescrever, kSucesso}));
    EXPECT_NE(pdfText(dir.file("existe.pdf")).find("Estoque exportado"), std::string::npos);

    // A missing folder: the error goes on, no message, no file.
    msgs.clear();
    EXPECT_THROW(form.exportar_pdf(&other.r, dir.file("nao/x.pdf")), std::exception);
    EXPECT_TRUE(msgs.shown().empty());
}

// ------------------------------------------------------------ the export window

namespace {

// Runs exportar_relatorio with `drive` acting on the window while it is
// "shown"; returns what the window was during the call.
struct WindowRun {
    QPointer<TF_RelatorioExportar> janela;
};

WindowRun runWindow(db::Query* q, report::Report* r, const std::function<void(TF_RelatorioExportar&)>& drive,
                    const std::function<int(QFileDialog&)>& saveDialog = {})
{
    WindowRun out;
    ui::ModalScript modal;
    modal.onShow = [&](QDialog& d) -> int {
        auto* w = qobject_cast<TF_RelatorioExportar*>(&d);
        if (!w) {
            auto* f = qobject_cast<QFileDialog*>(&d);
            return f && saveDialog ? saveDialog(*f) : 0;
        }
        out.janela = w;
        EXPECT_EQ(F_RelatorioExportar, w);
        // The window exports through an exporter of its own, no hidden
        // report form: its wait cursor would be the window's.
        EXPECT_EQ(w->exportador().janela(), w);
        EXPECT_TRUE(ui::Application::instance().ownerWidget()->findChildren<TF_Print_Form5*>().isEmpty());
        w->FormShow();
        drive(*w);
        return 0;
    };
    TF_Print_Form5 opener;
    opener.exportar_relatorio(q, r, 5);
    return out;
}

} // namespace

TEST_F(Exports, ExportWindowSavesInEitherFormat)
{
    auto q = kindsQuery();
    SmallReport rep;
    const std::string base = dir.file("estoque");
    auto run = runWindow(q.get(), &rep.r, [&](TF_RelatorioExportar& w) {
        EXPECT_EQ(w.windowTitle(), "Exportar");
        EXPECT_EQ(w.cxComboFormaExportar->currentText(), "Excel");
        EXPECT_EQ(w.cxComboFormaExportar->count(), 2);
        EXPECT_EQ(w.caminho->text(), "");
        EXPECT_EQ(w.NumeroTotalColunas, 5);
        EXPECT_EQ(w.B_Localiza->text(), "&Salvar");

        // Empty path: the message, the focus in the path box, nothing written.
        w.B_Localiza->click();
        EXPECT_EQ(texts(),
                  std::vector<std::string>{"Não foi informado o caminho para salvar o arquivo. Por favor, verifique!"});
        EXPECT_EQ(msgs.shown()[0].icon, ui::MsgIcon::Information);

        // Excel, path without extension: written under that exact name.
        msgs.clear();
        msgs.answer(ui::MsgResult::No);
        w.caminho->setText(QString::fromStdString(base));
        w.B_Localiza->click();
        EXPECT_EQ(texts(), std::vector<std::string>{kPerguntaAbrir});
        EXPECT_EQ(w.exportador().XLS().fileName(), base);
        // Again in the same window: one more empty sheet.
        msgs.answer(ui::MsgResult::No);
        w.B_Localiza->click();

        // PDF: ".pdf" added to whatever the path holds.
        w.cxComboFormaExportar->setCurrentIndex(1);
        w.caminho->setText(QString::fromStdString(base));
        w.B_Localiza->click();
        w.caminho->setText(QString::fromStdString(base + ".pdf"));
        w.B_Localiza->click();
        EXPECT_EQ(texts(), (std::vector<std::string>{kPerguntaAbrir, kPerguntaAbrir, kSucesso, kSucesso}));
    });
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"estoque", "estoque.pdf", "estoque.pdf.pdf"}));
    Book b = readBack(base);
    ASSERT_EQ(b.sheets.size(), 3u);
    EXPECT_EQ(b.sheets[0].name, "Relatório");
    EXPECT_EQ(b.sheets[0].rows(), 4);
    // Every field, whatever the column count given.
    EXPECT_EQ(b.sheets[0].at(0, 5)->text, "CODIGO");
    EXPECT_NE(pdfText(base + ".pdf").find("Estoque exportado"), std::string::npos);
    EXPECT_NE(pdfText(base + ".pdf.pdf").find("Estoque exportado"), std::string::npos);
    // Closed: the window (and the exporter it owns) is released.
    EXPECT_TRUE(run.janela.isNull());
    EXPECT_EQ(F_RelatorioExportar, nullptr);
}

TEST_F(Exports, ExportWindowSaveDialogAndEscape)
{
    auto q = kindsQuery();
    SmallReport rep;
    const std::string picked = dir.file("escolhido");
    std::string suffix;
    auto run = runWindow(
        q.get(), &rep.r,
        [&](TF_RelatorioExportar& w) {
            // Cancelled: the path box keeps what it holds.
            w.caminho->setText("antes");
            w.b_arquivo->click();
            EXPECT_EQ(w.caminho->text(), "antes");
            // Confirmed without an extension: the dialog adds "xlsx".
            w.b_arquivo->click();
            EXPECT_EQ(w.caminho->text().toStdString(), picked + ".xlsx");
            // PDF to the picked name: ".xlsx.pdf".
            w.cxComboFormaExportar->setCurrentIndex(1);
            w.B_Localiza->click();
            // Escape closes the window through B_Sair.
            QTest::keyClick(&w, Qt::Key_Escape);
            EXPECT_EQ(w.result(), QDialog::Rejected);
        },
        [&](QFileDialog& f) -> int {
            static int calls = 0;
            suffix = f.defaultSuffix().toStdString();
            if (calls++ == 0) return QDialog::Rejected;
            f.selectFile(QString::fromStdString(picked));
            return QDialog::Accepted;
        });
    EXPECT_EQ(suffix, "xlsx");
    EXPECT_TRUE(fs::exists(picked + ".xlsx.pdf"));
    EXPECT_TRUE(run.janela.isNull());
    EXPECT_EQ(F_RelatorioExportar, nullptr);
}

// ------------------------------------------------------------ the exporter alone

TEST_F(Exports, ExporterWithoutAnyWidget)
{
    // A plain object exports a query's rows and a report: no window is made
    // for it, the questions and messages are the form's own.
    const auto widgets = QApplication::allWidgets().size();
    auto q = reportQuery();
    SmallReport rep;
    {
        Exportador exportador;
        EXPECT_EQ(exportador.janela(), nullptr);

        msgs.answer(ui::MsgResult::No);
        const std::string xlsx = dir.file("estoque.xlsx");
        exportador.exportar_excel2(q.get(), xlsx);
        EXPECT_EQ(texts(), std::vector<std::string>{kPerguntaAbrir});
        EXPECT_TRUE(q->eof());
        Book b = readBack(xlsx);
        ASSERT_EQ(b.sheets.size(), 2u);
        expectTypedSheet(b.sheets[0], *q);
        EXPECT_EQ(exportador.XLS().fileName(), xlsx);

        // The same exporter again: its writer adds one more empty sheet.
        msgs.clear();
        msgs.answer(ui::MsgResult::No);
        exportador.exportar_excel2(q.get(), dir.file("estoque2.xlsx"));
        EXPECT_EQ(readBack(dir.file("estoque2.xlsx")).sheets.size(), 3u);

        msgs.clear();
        const std::string pdf = dir.file("estoque.pdf");
        exportador.exportar_pdf(&rep.r, pdf);
        EXPECT_EQ(texts(), std::vector<std::string>{kSucesso});
        EXPECT_EQ(rep.r.deviceType, report::DeviceType::PDFFile);
        EXPECT_EQ(rep.r.outputFileName, pdf);
        const std::string text = pdfText(pdf);
        EXPECT_NE(text.find("Estoque exportado"), std::string::npos) << text;
        EXPECT_NE(text.find("00123"), std::string::npos) << text;

        msgs.clear();
        auto kinds = kindsQuery();
        exportador.exportar_excel(kinds.get(), dir.file("texto.xlsx"), 3);
        EXPECT_EQ(texts(), std::vector<std::string>{kSucesso});
        Book t = readBack(dir.file("texto.xlsx"));
        ASSERT_EQ(t.sheets.size(), 1u);
        ASSERT_NE(t.sheets[0].at(1, 2), nullptr);
        EXPECT_DOUBLE_EQ(t.sheets[0].at(1, 2)->number, 1234.5678);

        EXPECT_EQ(QApplication::allWidgets().size(), widgets);
    }
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"estoque.pdf", "estoque.xlsx", "estoque2.xlsx", "texto.xlsx"}));
    EXPECT_TRUE(handled.empty());
}

TEST_F(Exports, ExporterFailuresReachTheUserByOnePolicy)
{
    // exportar_excel2 shows its message and returns; exportar_excel and
    // exportar_pdf leave the failure to the caller, without a message.
    Exportador exportador;
    auto q = kindsQuery();
    exportador.exportar_excel2(q.get(), dir.file("nao/existe.xlsx"));
    EXPECT_EQ(texts(), std::vector<std::string>{kErroGerar});
    EXPECT_EQ(msgs.shown()[0].icon, ui::MsgIcon::Information);

    msgs.clear();
    EXPECT_THROW(exportador.exportar_excel(q.get(), dir.file("nao/existe.xlsx"), 0), sheet::Error);
    EXPECT_THROW(exportador.exportar_excel(nullptr, dir.file("x.xlsx"), 0), std::invalid_argument);
    SmallReport rep;
    EXPECT_THROW(exportador.exportar_pdf(&rep.r, dir.file("nao/x.pdf")), std::exception);
    EXPECT_THROW(exportador.exportar_pdf(nullptr, dir.file("x.pdf")), std::invalid_argument);
    EXPECT_TRUE(msgs.shown().empty());

    // Through a handler boundary the failure reaches the application's
    // handler once.
    EXPECT_FALSE(ui::guarded([&] { exportador.exportar_pdf(&rep.r, dir.file("nao/x.pdf")); }));
    EXPECT_EQ(handled.size(), 1u);
    EXPECT_TRUE(dir.names().empty());

    // A silent abort met during exportar_excel2 (here from its question) is
    // no failure to show: no message of its own, nothing for the handler.
    msgs.clear();
    msgs.onShow = [](const ui::ShownMessage& m) {
        if (m.text == kPerguntaAbrir) ui::abortSilently();
    };
    EXPECT_FALSE(ui::guarded([&] { exportador.exportar_excel2(q.get(), dir.file("abortada.xlsx")); }));
    msgs.onShow = nullptr;
    EXPECT_EQ(texts(), std::vector<std::string>{kPerguntaAbrir});
    EXPECT_EQ(handled.size(), 1u);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"abortada.xlsx"}); // written before the question
}

TEST_F(Exports, WaitCursorIsRestoredAfterAFailingExport)
{
    auto q = kindsQuery();
    // A form without a cursor of its own: none again afterwards.
    {
        TF_Print_Form5 form;
        EXPECT_EQ(form.exportador().janela(), &form);
        EXPECT_THROW(form.exportar_excel(q.get(), dir.file("demais.xlsx"), 7), std::out_of_range);
        EXPECT_EQ(form.cursor().shape(), Qt::ArrowCursor);
    }
    // A window with a cursor of its own gets that cursor back, also when the
    // failure is met through the application's handler.
    {
        QWidget janela;
        janela.setCursor(Qt::CrossCursor);
        Exportador exportador(&janela);
        EXPECT_FALSE(ui::guarded([&] { exportador.exportar_excel(q.get(), dir.file("demais.xlsx"), 7); }));
        EXPECT_EQ(handled.size(), 1u);
        EXPECT_TRUE(janela.testAttribute(Qt::WA_SetCursor));
        EXPECT_EQ(janela.cursor().shape(), Qt::CrossCursor);
        // A completed export restores it as well.
        exportador.exportar_excel(q.get(), dir.file("tipos.xlsx"), 0);
        EXPECT_EQ(janela.cursor().shape(), Qt::CrossCursor);
    }
    EXPECT_EQ(dir.names(), std::vector<std::string>{"tipos.xlsx"});
}

TEST(ExportWaitCursor, ShownForTheScopeAndRestoredOnEveryWayOut)
{
    // A field without a cursor of its own shows its window's again.
    QWidget pai;
    pai.setCursor(Qt::CrossCursor);
    QWidget& janela = *new QWidget(&pai); // owned by pai
    {
        ui::WaitCursor espera(&janela);
        EXPECT_EQ(janela.cursor().shape(), Qt::BusyCursor);
    }
    EXPECT_FALSE(janela.testAttribute(Qt::WA_SetCursor));
    EXPECT_EQ(janela.cursor().shape(), Qt::CrossCursor);

    // One of its own (here the text beam) comes back, also past an
    // exception and a nested wait.
    janela.setCursor(Qt::IBeamCursor);
    try {
        ui::WaitCursor espera(&janela);
        EXPECT_EQ(janela.cursor().shape(), Qt::BusyCursor);
        {
            ui::WaitCursor dentro(&janela, Qt::WaitCursor); // nested
            EXPECT_EQ(janela.cursor().shape(), Qt::WaitCursor);
        }
        EXPECT_EQ(janela.cursor().shape(), Qt::BusyCursor);
        throw std::runtime_error("falha");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(janela.cursor().shape(), Qt::IBeamCursor);

    // No window, or one gone meanwhile: nothing to set or restore.
    {
        ui::WaitCursor nenhuma(nullptr);
    }
    auto* efemera = new QWidget;
    {
        ui::WaitCursor espera(efemera);
        delete efemera;
    }

    // Over the whole application: the override cursor, nested and past an
    // exception, none left afterwards; a window's own cursor is untouched.
    ASSERT_EQ(QApplication::overrideCursor(), nullptr);
    try {
        ui::WaitCursor todas;
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        {
            ui::WaitCursor dentro;
            EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        }
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(janela.cursor().shape(), Qt::IBeamCursor);
        throw std::runtime_error("falha");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}
