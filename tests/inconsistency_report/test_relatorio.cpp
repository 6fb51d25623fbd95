// The printed inconsistency list: the window prints its report with the
// printer device into a PDF file, read back with poppler's tools.
#include "fixture.h"

#include "data/QueryPipeline.h"
#include "db/sqlite_server.h"
#include "kit/DBGrid.h"
#include "kit/U_ProcessarContabilizacaoInconsistencia.h"
#include "report/report.h"
#include "ui/guard.h"

#include <QDate>
#include <QFile>
#include <QRegularExpression>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

// A point is 1/72 inch and an inch is 25.4 mm, so these edges can be compared directly with the
// boxes pdftotext gives.
constexpr double kPtPerMm = 72.0 / 25.4;
// Page edges of the printable area, in points from the page's top left.
constexpr double kLeftPt = 6.35 * kPtPerMm;
// On an A4 page of 210 mm the right edge lies at 203.65 mm, about 577.3 points.
constexpr double kRightPt = (210 - 6.35) * kPtPerMm;
// The page is 297 mm high, so the printable area ends at 277.95 mm, about 787.9 points from the
// top.
constexpr double kBottomPt = (297 - 19.05) * kPtPerMm;
// The description column begins 120 mm right of the left margin, at about 358.2 points.
constexpr double kDescricaoPt = (6.35 + 120) * kPtPerMm;

// A description of many words that ends with a marker, longer than the 250
// characters the grid shows.
std::string longDescription(int words, const std::string& tag)
{
    // The words are numbered so that a lost or misplaced one breaks the comparison, and the end
    // marker shows that the text was not cut. With two words and tag "a" the text ends in
    // "apalavra1 apalavra2 FIM-a".
    std::string s = "Conta contábil não encontrada para o lançamento:";
    for (int i = 1; i <= words; ++i) s += " " + tag + "palavra" + std::to_string(i);
    return s + " FIM-" + tag;
}

QString qs(const std::string& s) { return QString::fromStdString(s); }

int occurrences(const QString& text, const QString& what) { return static_cast<int>(text.count(what)); }

class RelatorioTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        irtest::demo();
        irtest::clearInconsistencies();
        irtest::exec("BEGIN NORVA.PKG_NORVA.SET_EMPRESA(1); END;");
        // The fixed server clock makes the period caption predictable: the tests expect 09/03/2026
        // to 09/03/2026.
        db::sqlite::setServerClock([] { return db::makeDateTime(2026, 3, 9, 17, 45, 12); });
        // Errors raised behind a button click end up in this list and not in the test. The handler
        // holds a pointer to the fixture, so TearDown must take it away before the fixture is
        // gone.
        ui::setExceptionHandler([this](const std::exception& e) { handled.push_back(e.what()); });
    }
    void TearDown() override
    {
        ui::resetExceptionHandler();
        db::sqlite::setServerClock(nullptr);
        // The printing function is shared by all windows. One test replaces it with a function
        // that refers to its own local variables, which must not be called after that test.
        TF_ProcessarContabilizacaoInconsistencia::setImpressao(nullptr);
        irtest::clearInconsistencies();
    }

    // Prints through the window's button into a new PDF file; the issue date
    // is fixed to 10/03/2026 unless told otherwise.
    QString print(TF_ProcessarContabilizacaoInconsistencia& f, bool fixIssueDate = true)
    {
        const QString file = irtest::tempPath("inconsistencias.pdf");
        // The file name and the print time have to be set before the click, since the click prints
        // at once and the file is checked right after it.
        f.Relatorio->outputFileName = file.toStdString();
        if (fixIssueDate) f.Relatorio->setPrintTime(report::DateTime{2026, 3, 10, 8, 0, 0});
        f.B_Imprime->click();
        // A printing error would otherwise pass unnoticed here, because the handler swallows it.
        // This also means that a test which provoked an error must empty the list before it prints
        // again.
        EXPECT_TRUE(handled.empty()) << (handled.empty() ? "" : handled.front());
        EXPECT_TRUE(QFile::exists(file));
        return file;
    }

    std::vector<std::string> handled;
};

TEST_F(RelatorioTest, HeaderRowsAndTheWholeDescription)
{
    const std::string longo = longDescription(45, "a");
    // Guards the test itself: a text that fits into the 250 characters of the grid could not show
    // that the report prints more than the grid.
    ASSERT_GT(longo.size(), 250u);
    irtest::insert({1, db::makeDate(2026, 1, 15), 7, "COMPRA", "NF 2", "Centro de custo inexistente"});
    irtest::insert({2, db::makeDate(2026, 2, 1), 123456, "VENDA", "", longo});
    irtest::insert({1, db::makeDate(2026, 1, 15), 12, "ABATE", "NF 3", "Histórico padrão não informado"});

    TF_ProcessarContabilizacaoInconsistencia f;
    // The grid shows the first 250 characters only.
    ASSERT_EQ(f.cxGrid1->rowCount(), 3);
    // The cut is made on the QString, which counts characters. Cutting the UTF-8 bytes would count
    // each accented letter twice.
    EXPECT_EQ(qs(f.cxGrid1->cellText(2, 5)), qs(longo).left(250));

    const QString file = print(f);
    EXPECT_EQ(irtest::pdfPages(file), 1);
    const QString info = irtest::run("pdfinfo", {file});
    // A4 is about 595.28 by 841.89 points, so the pattern accepts a height that is printed as 841
    // or 842, with or without decimals.
    EXPECT_TRUE(info.contains(QRegularExpression(R"(Page size:\s+595(\.\d+)? x 84[12](\.\d+)? pts \(A4\))")))
        << info.toStdString();
    const QString text = irtest::simplified(irtest::pdfText(file));

    const QString empresa = qs(irtest::scalar("select RAZAO_SOCIAL from NORVA_FIS.EMPRESA where CODIGO_EMPRESA = 1"));
    ASSERT_FALSE(empresa.isEmpty());
    // The caption is the company's name in capitals.
    EXPECT_EQ(qs(f.sEmpresaContabil).compare(empresa, Qt::CaseInsensitive), 0) << f.sEmpresaContabil;
    EXPECT_FALSE(QRegularExpression("[a-z]").match(qs(f.sEmpresaContabil)).hasMatch()) << f.sEmpresaContabil;
    // Blanks and line breaks were folded before, so a phrase is found even if pdftotext spreads
    // its words with wide gaps, as in the row of column titles.
    for (const QString& expected : {
             QStringLiteral("Relação Inconsistências Contabilização"),
             QStringLiteral("Empresa: ") + qs(f.sEmpresaContabil),
             QStringLiteral("Período: 09/03/2026 a 09/03/2026"),
             QStringLiteral("Empresa Data Chave Espécie Documento Descrição"),
             QStringLiteral("Norva - Sistemas Corporativos - RB"),
             QStringLiteral("Emissão: 10/03/2026"),
             QStringLiteral("Pag.: 1"),
             QStringLiteral("Centro de custo inexistente"),
             QStringLiteral("Histórico padrão não informado"),
             QStringLiteral("15/01/2026"),
             QStringLiteral("01/02/2026"),
             QStringLiteral("ABATE"),
             QStringLiteral("COMPRA"),
             QStringLiteral("VENDA"),
             QStringLiteral("NF 2"),
             QStringLiteral("NF 3"),
             QStringLiteral("123456"),
         })
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n in: " << text.toStdString();
    // The labels hold "-" until the captions are copied into them before printing, so a dash here
    // would mean that the copy did not happen.
    EXPECT_FALSE(text.contains(QStringLiteral("Empresa: -")));
    EXPECT_FALSE(text.contains(QStringLiteral("Período: -")));

    // The description column, read line by line, is the whole text.
    std::vector<irtest::Word> words = irtest::pdfWords(file, 1);
    std::vector<irtest::Word> memo;
    // The header ends 38.1 mm below the top margin, at 44.45 mm or 126 points.
    const double headerBottom = (6.35 + 38.1) * kPtPerMm;
    // Keeps the words that start in the description column, with one point of tolerance, and lie
    // between the header and the bottom edge.
    for (const auto& w : words)
        if (w.xMin >= kDescricaoPt - 1 && w.yMin > headerBottom && w.yMax < kBottomPt) memo.push_back(w);
    // Tops that differ by no more than one point count as the same line, and its words go from
    // left to right; otherwise the higher word comes first. This rebuilds the wrapped text as a
    // reader sees it.
    std::stable_sort(memo.begin(), memo.end(), [](const irtest::Word& a, const irtest::Word& b) {
        return std::abs(a.yMin - b.yMin) > 1 ? a.yMin < b.yMin : a.xMin < b.xMin;
    });
    QStringList memoWords;
    for (const auto& w : memo) memoWords << w.text;
    const QString memoText = memoWords.join(' ');
    // The column also holds the descriptions of the other two rows, so the long text is looked for
    // as one unbroken part.
    EXPECT_TRUE(memoText.contains(qs(longo))) << memoText.toStdString();
    // The long description wraps inside its column.
    double lastLine = 0;
    // The end marker and the word "Conta" each occur in the long description only, so they give
    // the tops of its last and first line.
    for (const auto& w : memo)
        if (w.text.startsWith("FIM-a")) lastLine = w.yMin;
    double firstLine = 0;
    for (const auto& w : memo)
        if (w.text == "Conta") firstLine = w.yMin;
    EXPECT_GT(lastLine - firstLine, 4 * 8.0) << "at least five lines of 8 points";
    // Checks all words of the page, header and footer included, with half a point of tolerance for
    // rounding.
    for (const auto& w : words) {
        EXPECT_LE(w.xMax, kRightPt + 0.5) << w.text.toStdString();
        EXPECT_GE(w.xMin, kLeftPt - 0.5) << w.text.toStdString();
    }
}

TEST_F(RelatorioTest, AlignmentOfTitleAndColumns)
{
    irtest::insert({1, db::makeDate(2026, 1, 15), 7, "COMPRA", "NF-A", "um"});
    // The keys have one, six and two digits. If the column were aligned on the left, their right
    // edges would lie far apart and the comparison below would fail.
    irtest::insert({2, db::makeDate(2026, 1, 16), 123456, "VENDA", "NF-B", "dois"});
    irtest::insert({13, db::makeDate(2026, 1, 17), 88, "ABATE", "NF-C", "tres"});
    TF_ProcessarContabilizacaoInconsistencia f;
    const QString file = print(f);
    const std::vector<irtest::Word> words = irtest::pdfWords(file, 1);
    // Returns the first word on the page with exactly this text, or records a failure and returns
    // null. Callers must check the pointer before using it.
    auto find = [&](const QString& t) -> const irtest::Word* {
        for (const auto& w : words)
            if (w.text == t) return &w;
        ADD_FAILURE() << "word not printed: " << t.toStdString();
        return nullptr;
    };

    // Title ends at the right margin.
    const irtest::Word* title = find(QStringLiteral("Contabilização"));
    ASSERT_TRUE(title);
    EXPECT_NEAR(title->xMax, kRightPt, 1.0);

    struct Aligned {
        const char* label;
        std::vector<QString> values;
        bool right; // right edges line up, else left edges
    };
    const Aligned cases[] = {
        {"Chave", {"7", "123456", "88"}, true},
        {"Empresa", {"1", "2", "13"}, true},
        {"Data", {"15/01/2026", "16/01/2026", "17/01/2026"}, false},
        {"Documento", {"NF-A", "NF-B", "NF-C"}, false},
        {"Descrição", {"um", "dois", "tres"}, false},
    };
    for (const Aligned& c : cases) {
        // Collects one edge per printed value: the right one for numbers, the left one for text
        // and dates. A right-aligned value counts only its first match, so an equal number further
        // on adds no edge of another column.
        std::vector<double> edges;
        for (const QString& v : c.values) {
            // Within the detail rows only (below the header).
            for (const auto& w : words)
                if (w.text == v && w.yMin > (6.35 + 38.1) * kPtPerMm - 1 && w.yMax < kBottomPt) {
                    edges.push_back(c.right ? w.xMax : w.xMin);
                    if (c.right) break;
                }
        }
        // Without this check a value that was not printed would leave fewer edges, and the
        // remaining ones could still line up.
        ASSERT_GE(edges.size(), c.values.size()) << c.label;
        const auto [lo, hi] = std::minmax_element(edges.begin(), edges.end());
        // All edges of a column must lie within 0.6 points of each other.
        EXPECT_LT(*hi - *lo, 0.6) << c.label << " " << ::testing::PrintToString(edges);
    }
    // Values of different widths really are in the right-aligned columns.
    const irtest::Word* seven = find(QStringLiteral("7"));
    const irtest::Word* big = find(QStringLiteral("123456"));
    ASSERT_TRUE(seven && big);
    // The short key must start clearly further right than the long one. This proves that the equal
    // right edges come from alignment and not from values of equal width.
    EXPECT_GT(seven->xMin, big->xMin + 5);
}

TEST_F(RelatorioTest, MultiPageListNumbersEveryPageAndLosesNoRow)
{
    const int rows = 110;
    for (int i = 1; i <= rows; ++i) {
        char doc[16];
        std::snprintf(doc, sizeof doc, "DOC-%03d", i);
        // Every seventh row gets a long text of changing length, so that page breaks fall next to
        // rows of different heights. Row 7 has 40 + 7 = 47 numbered words with the tag r7.
        const std::string desc = i % 7 == 0 ? longDescription(40 + i % 20, "r" + std::to_string(i))
                                            : "Conta sem centro de custo " + std::to_string(i);
        // The integer division puts four rows on a date: rows 4 to 7 all fall on 2 January. The
        // companies run through 1, 2 and 3.
        irtest::insert({1 + i % 3, db::makeDate(2026, 1, 1) + i / 4, i, i % 2 ? "VENDA" : "COMPRA", doc, desc});
    }
    TF_ProcessarContabilizacaoInconsistencia f;
    ASSERT_EQ(f.cxGrid1->rowCount(), rows);
    const QString file = print(f);
    const int pages = irtest::pdfPages(file);
    ASSERT_GE(pages, 3);
    EXPECT_EQ(pages, f.Relatorio->pageCount());

    QString all;
    for (int p = 1; p <= pages; ++p) {
        const QString text = irtest::simplified(irtest::pdfText(file, p));
        // The added blank keeps the last word of a page apart from the first word of the next and
        // lets the searches below rely on a blank after each word.
        all += text + ' ';
        EXPECT_TRUE(text.contains(QStringLiteral("Pag.: %1").arg(p))) << "page " << p;
        EXPECT_TRUE(text.contains(QStringLiteral("Relação Inconsistências Contabilização"))) << "page " << p;
        EXPECT_TRUE(text.contains(QStringLiteral("Período: 09/03/2026 a 09/03/2026"))) << "page " << p;
        EXPECT_TRUE(text.contains(QStringLiteral("Norva - Sistemas Corporativos - RB"))) << "page " << p;
        EXPECT_TRUE(text.contains(QStringLiteral("Emissão: 10/03/2026"))) << "page " << p;
        // No word may reach past the bottom or right edge on any page, so a long row that does not
        // fit has to go on to the next page.
        for (const auto& w : irtest::pdfWords(file, p)) {
            EXPECT_LE(w.yMax, kBottomPt + 0.5) << "page " << p << ": " << w.text.toStdString();
            EXPECT_LE(w.xMax, kRightPt + 0.5) << "page " << p << ": " << w.text.toStdString();
        }
    }
    for (int i = 1; i <= rows; ++i) {
        // Padded to three digits as in the inserts, so no document number is part of another one;
        // exactly one hit means the row was neither lost nor printed twice.
        const QString doc = QStringLiteral("DOC-%1").arg(i, 3, 10, QLatin1Char('0'));
        EXPECT_EQ(occurrences(all, doc), 1) << doc.toStdString();
        if (i % 7 == 0) {
            const QString tag = QStringLiteral("r%1").arg(i);
            // The blank after the tag matters: without it "FIM-r7" would also be found in
            // "FIM-r70".
            EXPECT_EQ(occurrences(all, QStringLiteral("FIM-") + tag + ' '), 1) << tag.toStdString();
            // The blank likewise keeps "r7palavra1" from matching "r7palavra10", so a description
            // whose beginning is printed again on the next page would show up as a second hit.
            EXPECT_EQ(occurrences(all, tag + QStringLiteral("palavra1 ")), 1) << tag.toStdString();
        }
    }
}

TEST_F(RelatorioTest, BeforePrintCopiesTheCurrentCaptions)
{
    TF_ProcessarContabilizacaoInconsistencia f;
    ASSERT_TRUE(f.pplbEmpresa && f.pplbPeriodo);
    EXPECT_EQ(f.pplbEmpresa->as<report::Label>().text, "-");
    EXPECT_EQ(f.pplbPeriodo->as<report::Label>().text, "-");
    EXPECT_TRUE(f.pplbEmpresa->font.italic);
    EXPECT_TRUE(f.pplbPeriodo->font.italic);
    // Called directly here, to check the copying without printing.
    f.RelatorioBeforePrint();
    EXPECT_EQ(f.pplbEmpresa->as<report::Label>().text, f.sEmpresaContabil);
    EXPECT_EQ(f.pplbPeriodo->as<report::Label>().text, f.sPeriodoContabil);

    // Captions changed after creation print as they are when printing.
    f.sEmpresaContabil = "OUTRA EMPRESA S.A.";
    f.sPeriodoContabil = "01/01/2026 a 31/01/2026";
    const QString text = irtest::simplified(irtest::pdfText(print(f)));
    EXPECT_TRUE(text.contains(QStringLiteral("Empresa: OUTRA EMPRESA S.A."))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Período: 01/01/2026 a 31/01/2026"))) << text.toStdString();
}

TEST_F(RelatorioTest, CompanyZeroPrintsAllCompanies)
{
    irtest::exec("BEGIN NORVA.PKG_NORVA.SET_EMPRESA(0); END;");
    irtest::insert({1, db::makeDate(2026, 1, 15), 7, "COMPRA", "NF 2", "um"});
    TF_ProcessarContabilizacaoInconsistencia f;
    const QString text = irtest::simplified(irtest::pdfText(print(f)));
    // The company belongs to the session that all tests share. It is set back before the check, so
    // a failing text leaves no trace.
    irtest::exec("BEGIN NORVA.PKG_NORVA.SET_EMPRESA(1); END;");
    EXPECT_TRUE(text.contains(QStringLiteral("Empresa: <Todas>"))) << text.toStdString();
}

TEST_F(RelatorioTest, PrintsOnThePrinterDeviceWhateverWasSetBefore)
{
    irtest::insert({1, db::makeDate(2026, 1, 15), 7, "COMPRA", "NF 2", "um"});
    TF_ProcessarContabilizacaoInconsistencia f;
    EXPECT_EQ(f.B_Imprime->text(), QStringLiteral("&Imprime"));
    // Set to the screen on purpose: the button has to choose the printer device itself, whatever
    // an earlier use left in the report.
    f.Relatorio->deviceType = report::DeviceType::Screen;
    const QString file = print(f);
    EXPECT_EQ(f.Relatorio->deviceType, report::DeviceType::Printer);
    EXPECT_TRUE(irtest::simplified(irtest::pdfText(file)).contains(QStringLiteral("NF 2")));

    // A replaced printing function is used instead.
    int calls = 0;
    // The function receives the window whose button was clicked. It refers to local variables, and
    // TearDown removes it after the test.
    TF_ProcessarContabilizacaoInconsistencia::setImpressao([&](TF_ProcessarContabilizacaoInconsistencia& form) {
        EXPECT_EQ(&form, &f);
        ++calls;
    });
    const QString unused = irtest::tempPath("nao-impresso.pdf");
    f.Relatorio->outputFileName = unused.toStdString();
    f.B_Imprime->click();
    EXPECT_EQ(calls, 1);
    // The missing file shows that the replacement runs instead of the normal print and not in
    // addition to it.
    EXPECT_FALSE(QFile::exists(unused));
}

TEST_F(RelatorioTest, PrintFailureReachesTheHandlerAndTheWindowStays)
{
    irtest::insert({1, db::makeDate(2026, 1, 15), 7, "COMPRA", "NF 2", "um"});
    TF_ProcessarContabilizacaoInconsistencia f;
    f.Relatorio->outputFileName = "/nonexistent/dir/inconsistencias.pdf";
    // The folder does not exist, so the file cannot be written. The click itself must not throw;
    // the error arrives once in the handler.
    f.B_Imprime->click();
    ASSERT_EQ(handled.size(), 1u);
    EXPECT_FALSE(QFile::exists("/nonexistent/dir/inconsistencias.pdf"));
    // print() expects an empty list, so the error just provoked has to be removed first.
    handled.clear();
    // The next print works.
    const QString text = irtest::simplified(irtest::pdfText(print(f)));
    EXPECT_TRUE(text.contains(QStringLiteral("NF 2")));
}

TEST_F(RelatorioTest, EmptyListPrintsHeaderAndFooterOnly)
{
    TF_ProcessarContabilizacaoInconsistencia f;
    ASSERT_EQ(f.cxGrid1->rowCount(), 0);
    // A list without rows still gives one full page with title and page number, not an empty file.
    const QString file = print(f);
    EXPECT_EQ(irtest::pdfPages(file), 1);
    const QString text = irtest::simplified(irtest::pdfText(file));
    EXPECT_TRUE(text.contains(QStringLiteral("Relação Inconsistências Contabilização")));
    EXPECT_TRUE(text.contains(QStringLiteral("Pag.: 1")));
    EXPECT_FALSE(text.contains(QStringLiteral("/2026 ")) && text.contains(QStringLiteral("NF")));
}

TEST_F(RelatorioTest, ReopenedListPrintsItsNewRows)
{
    irtest::insert({1, db::makeDate(2026, 1, 15), 7, "COMPRA", "NF-PRIMEIRA", "um"});
    TF_ProcessarContabilizacaoInconsistencia f;
    QString text = irtest::simplified(irtest::pdfText(print(f)));
    EXPECT_TRUE(text.contains(QStringLiteral("NF-PRIMEIRA")));
    EXPECT_FALSE(text.contains(QStringLiteral("NF-SEGUNDA")));

    irtest::insert({1, db::makeDate(2026, 1, 16), 8, "VENDA", "NF-SEGUNDA", "dois"});
    // The window read its rows when it was created, so the row inserted since then appears only
    // after the list is opened again. The second print goes to a new file, because each call of
    // tempPath gives a new name.
    f.ReabreInconsistencias();
    text = irtest::simplified(irtest::pdfText(print(f)));
    EXPECT_TRUE(text.contains(QStringLiteral("NF-PRIMEIRA")));
    EXPECT_TRUE(text.contains(QStringLiteral("NF-SEGUNDA")));
}

TEST_F(RelatorioTest, IssueDateIsTodayWhenNotFixed)
{
    TF_ProcessarContabilizacaoInconsistencia f;
    // The date is taken before and after printing, and either one is accepted, so a run across
    // midnight does not fail.
    const QDate before = QDate::currentDate();
    // With false the print time stays unset. The date must then be that of the machine and not the
    // fixed server clock from SetUp.
    const QString text = irtest::simplified(irtest::pdfText(print(f, false)));
    const QDate after = QDate::currentDate();
    const QString a = QStringLiteral("Emissão: ") + before.toString("dd/MM/yyyy");
    const QString b = QStringLiteral("Emissão: ") + after.toString("dd/MM/yyyy");
    EXPECT_TRUE(text.contains(a) || text.contains(b)) << text.toStdString();
}

} // namespace
