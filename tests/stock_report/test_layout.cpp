// The printed stock report: element positions read back from the PDF's word
// boxes, header texts, blank-when-zero cells, every page's header and
// footer, and line and grand sums against plain SQL on the same file.
#include "fixture.h"

#include "db/db.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cmath>

using namespace srtest;

namespace {

// A quarter of an inch, in mm. Layout positions count from the band's corner and word boxes from
// the page's corner, so this is added to the first or taken from the second.
constexpr double kMargin = 6.35;
constexpr double kTolerance = 0.5; // mm

// Header texts for a run without filters. They are only printed and do not filter anything, so
// they have to be kept in step by hand with what abre binds, for instance `dias` with its 0 and
// 9999.
CabecalhoEstoque semFiltro()
{
    CabecalhoEstoque c;
    c.titulo = "Estoque Físico Valorizado Sintético";
    c.linha = "0 - <Todas>";
    c.camara = "0 - <Todas>";
    c.contrato = "0 - <Todos>";
    c.conservacao = "0 - <Todos>";
    c.produto = "0 - <Todos>";
    c.almoxarifado = "1 - ALMOXARIFADO CENTRAL";
    c.dias = "0 à 9999";
    c.sif = "<Todos>";
    c.especieMovimento = "<Todos>";
    c.mixVisivel = false;
    c.dataBaseVisivel = false;
    c.periodoVisivel = false;
    c.estoqueEmVisivel = true;
    return c;
}

// Every filter on, so that every header element prints.
CabecalhoEstoque todos()
{
    // Starts from the unfiltered header, so "Estoque em" stays visible next to the optional
    // elements switched on here.
    CabecalhoEstoque c = semFiltro();
    c.mix = "3 - MIX CHURRASCO";
    c.mixVisivel = true;
    c.dataBase = "14/12/2026 18:00:00";
    c.dataBaseVisivel = true;
    c.periodo = "01/11/2026 a 30/11/2026";
    c.periodoVisivel = true;
    c.sif = "1234";
    c.especieMovimento = "PRD";
    return c;
}

// Where a text must start (left-aligned) or end (right-aligned), mm from
// the band's top left corner.
struct Posicao {
    // UTF-8, converted before the search; it may hold several words, which must then stand side by
    // side on one line.
    const char* texto;
    double left, top, width;
    // True when the text ends at left + width, false when it starts at left. Only that edge is
    // checked, since the other one depends on the width of the letters.
    bool direita;
};

} // namespace

// Reads page 1 back as word boxes and compares each header text with its place in the layout. It
// prints with every optional element on, because a hidden one would leave its row in the table
// without a match.
TEST(StockReportLayout, HeaderElementsWhereTheLayoutPutsThem)
{
    db::Query q("Data_Base");
    abre(q, {});
    const QString pdf = imprime(q, todos(), "posicoes.pdf");
    const auto words = pdfWords(pdf, 1);
    ASSERT_FALSE(words.empty());

    // Example: "Empresa:" is right-aligned, so its right edge is expected at 6.35 + 12.4 + 12.2 =
    // 30.95 mm and its top at 6.35 + 21.4 = 27.75 mm.
    const Posicao tabela[] = {
        {"Estoque Físico Valorizado Sintético", 59.8, 13.0, 136.0, true},
        {"Empresa:", 12.4, 21.4, 12.2, true},
        {"Estoque em:", 153.2, 21.4, 15.9, true},
        {"Linha:", 16.9, 25.1, 7.7, true},
        {"0 - <Todas>", 25.4, 25.1, 87.3, false},
        {"Câmara:", 13.8, 28.8, 10.8, true},
        {"Mix de Produto:", 100.8, 28.8, 19.8, true},
        {"3 - MIX CHURRASCO", 121.7, 28.8, 63.0, false},
        {"Contrato:", 13.0, 32.5, 11.6, true},
        {"0 - <Todos>", 25.4, 32.5, 80.4, false},
        {"Data Base:", 107.2, 32.5, 14.0, true},
        {"14/12/2026 18:00:00", 122.0, 32.5, 63.0, false},
        {"Tipo Conservação:", 0.8, 36.2, 23.7, true},
        {"SIF:", 115.9, 36.2, 5.3, true},
        {"1234", 122.0, 36.2, 72.8, false},
        {"Produto:", 13.8, 40.0, 10.6, true},
        {"Espécie Movimento:", 95.6, 41.3, 25.6, true},
        {"PRD", 122.0, 41.3, 72.8, false},
        {"Período:", 13.8, 43.7, 10.7, true},
        {"01/11/2026 a 30/11/2026", 25.4, 43.7, 63.0, false},
        {"Listar Somente Caixas em Câmaras Disponíveis para Venda", 118.3, 45.8, 76.2, false},
        {"Almoxarifado", 5.8, 47.4, 18.5, true},
        {"1 - ALMOXARIFADO CENTRAL", 25.4, 47.4, 63.0, false},
        {"Listar Caixas com produção \"Bloqueada\"", 118.3, 49.7, 51.5, false},
        {"Dias Estoque", 7.7, 51.4, 16.7, true},
        {"0 à 9999", 25.4, 51.4, 10.6, false},
        {"EST026", 184.5, 52.5, 12.2, false},
        {"Produto Descrição", 1.6, 57.5, 26.2, false},
        {"Caixas", 127.9, 57.4, 9.5, true},
        {"Peso", 148.4, 57.4, 7.4, false},
        {"Valor Unit.", 158.7, 57.4, 14.8, true},
        {"Valor Total", 174.9, 57.4, 21.5, true},
    };
    for (const Posicao& p : tabela) {
        SCOPED_TRACE(p.texto);
        const auto found = find(words, QString::fromUtf8(p.texto), kMargin + p.top);
        // Must stop here when nothing was found, because front() and back() below need at least
        // one word.
        ASSERT_FALSE(found.empty());
        if (p.direita)
            EXPECT_NEAR(found.back().xMax, kMargin + p.left + p.width, kTolerance);
        else
            EXPECT_NEAR(found.front().xMin, kMargin + p.left, kTolerance);
        EXPECT_NEAR(found.front().yMin, kMargin + p.top, kTolerance);
    }
}

namespace {

// Runs the plain-SQL checker over a printed file.
void conferirSomas(const QString& pdf)
{
    int code = -1;
    // Passing &code makes run hand back the exit code and both streams instead of reporting the
    // failure itself, so the checker's own explanation appears in the messages below. Company 1 is
    // also the default of Filtro, so query and checker look at the same stock.
    const QString out = run(QStringLiteral(STOCK_REPORT_PYTHON),
                            {QStringLiteral(STOCK_REPORT_CHECKER), "--db", QString::fromStdString(demoPath()), "--pdf",
                             pdf, "--company", "1"},
                            &code);
    EXPECT_EQ(code, 0) << out.toStdString();
    // Asks for the checker's word as well as exit code 0, so a run that ends normally without
    // reporting agreement still fails.
    EXPECT_TRUE(out.contains("agree")) << out.toStdString();
}

} // namespace

// Prints the synthetic and the analytic form and has each one summed up independently. The switch
// in the filter changes the statement; the title is only header text and is set separately to
// match.
TEST(StockReportLayout, LineSumsAndGrandTotalsEqualPlainSql)
{
    for (bool analitico : {false, true}) {
        SCOPED_TRACE(analitico ? "analytic" : "synthetic");
        // A new query for each form, so no section or parameter carries over from the first pass.
        db::Query q("Data_Base");
        Filtro f;
        f.analitico = analitico;
        abre(q, f);
        CabecalhoEstoque c = semFiltro();
        if (analitico) c.titulo = "Estoque Físico Valorizado Analítico (por Fornecedor)";
        conferirSomas(imprime(q, c, analitico ? "analitico.pdf" : "sintetico.pdf"));
    }
}

TEST(StockReportLayout, EveryPageHasItsHeaderAndFooter)
{
    db::Query q("Data_Base");
    Filtro f;
    // The analytic form, which the test relies on to fill at least two pages.
    f.analitico = true;
    abre(q, f);
    CabecalhoEstoque c = semFiltro();
    c.titulo = "Estoque Físico Valorizado Analítico (por Fornecedor)";
    const QString pdf = imprime(q, c, "paginas.pdf");
    const int pages = pdfPages(pdf);
    // With a single page the loop would say nothing about repeated headers. This also stops on the
    // -1 that pdfPages gives when it finds no count.
    ASSERT_GE(pages, 2) << "the fixture should fill more than one page";
    // The footer is expected to name the database user, so the name is asked from the database and
    // not written into the test.
    const QString user = QString::fromStdString(scalar("SELECT USER FROM DUAL"));
    for (int p = 1; p <= pages; ++p) {
        SCOPED_TRACE(p);
        // simplified() turns line breaks and the blanks between columns into single spaces, so a
        // row of titles can be matched as one phrase.
        const QString text = pdfText(pdf, p).simplified();
        for (const QString& want :
             {QStringLiteral("Estoque Físico Valorizado Analítico (por Fornecedor)"), QStringLiteral("EST026"),
              QStringLiteral("Empresa: ( 01) -"),
              QStringLiteral("Produto Descrição Caixas Peso Valor Unit. Valor Total"),
              QStringLiteral("QUILTERA Software"), QStringLiteral("Usuário: ") + user,
              QStringLiteral("Emissão 15/12/2026 09:41"), QStringLiteral("Página %1 de %2").arg(p).arg(pages)})
            EXPECT_TRUE(text.contains(want)) << want.toStdString();
        // Header at the top, footer at the bottom of the page.
        const auto words = pdfWords(pdf, p);
        const auto title = find(words, QStringLiteral("EST026"));
        const auto footer = find(words, QStringLiteral("QUILTERA Software"));
        ASSERT_FALSE(title.empty());
        ASSERT_FALSE(footer.empty());
        // The report code is laid out at 6.35 + 52.5 = 58.85 mm from the top, so 70 leaves room
        // while still ruling out the body of the page.
        EXPECT_LT(title.front().yMin, 70.0);
        EXPECT_GT(footer.front().yMin, 280.0);
    }
}

// Sets the weight of one product to zero and checks its printed line: the box count stays, the
// weight cell is empty and the total reads "0,000". The cells are told apart by position, because
// the plain text would not show which column an empty cell belongs to.
TEST(StockReportLayout, ZeroWeightIsBlankAndZeroValuesPrintThreeDecimals)
{
    // Every box in stock of one product weighs nothing.
    const std::string produto =
        scalar("SELECT MIN(V.CODIGO_PRODUTO) FROM NORVA.V_POSICAO_ETIQUETA V, NORVA_MAT.ALMOXARIFADO A"
               " WHERE V.CODIGO_ALMOXARIFADO = A.CODIGO_ALMOXARIFADO AND A.CODIGO_EMPRESA = 1"
               " AND V.EXPEDIDO = 0 AND V.CANCELADO = 0 AND V.BLOQUEADO = 0");
    // Without a product the UPDATE below would end in an incomplete condition.
    ASSERT_FALSE(produto.empty());
    // Has to run before abre opens the statement, or the report would print the old weights.
    // TO_NUMBER makes the match numeric, so leading zeros in the stored code do not matter.
    exec("UPDATE NORVA_PCP.LOTE_ENTRADA SET PESO = 0 WHERE SEQUENCIAL_PRODUTO IN"
         " (SELECT SEQUENCIAL_PRODUTO FROM NORVA_VEN.PRODUTO WHERE TO_NUMBER(CODIGO_PRODUTO) = " +
         produto + ")");
    db::Query q("Data_Base");
    abre(q, {});
    const QString pdf = imprime(q, semFiltro(), "zero.pdf");
    const auto words = pdfWords(pdf, 1);
    const auto code = find(words, QString::fromStdString(produto));
    ASSERT_FALSE(code.empty());
    // The top of the product code stands for the whole line; words within 0.6 mm of it count as
    // the same row.
    const double y = code.front().yMin;
    QStringList peso, total, caixas;
    for (const Word& w : words) {
        if (std::abs(w.yMin - y) > 0.6) continue;
        // The middle of the word, measured from the band's left edge like the layout positions. A
        // word from 136 to 140 mm has its middle at 138 - 6.35 = 131.65 and falls into the box
        // column.
        const double mid = (w.xMin + w.xMax) / 2 - kMargin;
        // The windows follow the column titles: "Caixas" ends at 127.9 + 9.5 = 137.4, "Peso" at
        // 148.4 + 7.4 = 155.8 and "Valor Total" at 174.9 + 21.5 = 196.4. A number right-aligned
        // under its title has its middle inside.
        if (mid > 128.0 && mid < 137.6) caixas << w.text;
        if (mid > 140.0 && mid < 155.9) peso << w.text;
        if (mid > 175.0 && mid < 196.5) total << w.text;
    }
    EXPECT_EQ(caixas.size(), 1) << "the boxes are counted";
    EXPECT_TRUE(peso.isEmpty()) << peso.join(' ').toStdString();
    // Compares the whole list, so a second word in the total column fails as well as a wrong
    // number.
    EXPECT_EQ(total, QStringList{"0,000"});
    // The checker reads the same database after the update, so its sums must include the zero
    // weights too.
    conferirSomas(pdf);
}

TEST(StockReportLayout, HiddenHeaderElementsAndPrintTime)
{
    db::Query q("Data_Base");
    abre(q, {});
    CabecalhoEstoque c = semFiltro();
    QString text = pdfText(imprime(q, c, "sem-filtro.pdf"), 1).simplified();
    // This is the fixed print time set in imprime, not the clock, so the text is the same on any
    // day.
    EXPECT_TRUE(text.contains("Estoque em: 15/12/2026 09:41:07"));
    for (const char* hidden : {"Mix de Produto:", "Data Base:", "Período:"})
        EXPECT_FALSE(text.contains(QString::fromUtf8(hidden))) << hidden;
    for (const char* shown :
         {"Linha: 0 - <Todas>", "Câmara: 0 - <Todas>", "Contrato: 0 - <Todos>", "Tipo Conservação: 0 - <Todos>",
          "Produto: 0 - <Todos>", "SIF: <Todos>", "Espécie Movimento: <Todos>", "Almoxarifado 1 - ALMOXARIFADO CENTRAL",
          "Dias Estoque 0 à 9999"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(shown))) << shown;

    // Prints the same open query a second time with only the header changed, so a difference in
    // the header texts comes from these three fields.
    c.periodo = "01/12/2026 a 15/12/2026";
    c.periodoVisivel = true;
    c.estoqueEmVisivel = false;
    text = pdfText(imprime(q, c, "periodo.pdf"), 1).simplified();
    EXPECT_TRUE(text.contains("Período: 01/12/2026 a 15/12/2026"));
    EXPECT_FALSE(text.contains("Estoque em:"));
    // The footer prints hours and minutes only, so the seconds can come just from the "Estoque em"
    // value. Their absence shows that the value is hidden together with its label.
    EXPECT_FALSE(text.contains("09:41:07"));
}

// Fills two header texts far beyond one line and checks what moves: the elements below them go
// down, the left-hand column stays.
TEST(StockReportLayout, LongSifListGrowsTheHeaderAndPushesWhatIsUnderIt)
{
    db::Query q("Data_Base");
    abre(q, {});
    CabecalhoEstoque c = semFiltro();
    QStringList sif;
    // Gives 1000, 1007 and so on up to 1000 + 59 * 7 = 1413, all different, so each number can be
    // looked up by itself.
    for (int i = 0; i < 60; ++i) sif << QString::number(1000 + i * 7);
    c.sif = sif.join(", ").toStdString();
    c.especieMovimento = "PRD, TRF, DEV, AJU, INV, REP, PRD, TRF, DEV, AJU, INV, REP, PRD, TRF, DEV, AJU, INV, REP, "
                         "PRD, TRF, DEV, AJU, INV, REP";
    const QString pdf = imprime(q, c, "sif-longo.pdf");
    const auto words = pdfWords(pdf, 1);

    // The last SIF number is printed, lines are not broken inside numbers.
    const auto last = find(words, sif.last());
    ASSERT_FALSE(last.empty());
    // Within the list a number carries its comma as part of the word, and the last one has none. A
    // number broken across two lines would match neither form.
    for (const QString& n : sif)
        EXPECT_FALSE(find(words, n + ",").empty() && find(words, n).empty()) << n.toStdString();
    const auto especie = find(words, QStringLiteral("Espécie Movimento:"));
    ASSERT_FALSE(especie.empty());
    // The 0.1 mm allows for boxes that touch or overlap slightly because of rounding.
    EXPECT_GT(especie.front().yMin, last.front().yMax - 0.1) << "the movement kinds start under the SIF list";

    // Everything of the right-hand block and the column titles moved down
    // under the movement kinds; the first detail line is under the titles.
    double lowestMemo = 0;
    // REP closes each of the four rounds of the list, so the lowest bottom edge among these words
    // is where the movement kinds end.
    for (const Word& w : words)
        if (w.text == "REP" || w.text == "REP,") lowestMemo = std::max(lowestMemo, w.yMax);
    // If no REP were found the limit would stay 0 and the comparisons below would pass for any
    // position.
    ASSERT_GT(lowestMemo, 0);
    for (const char* below : {"Listar Somente Caixas", "EST026", "Valor Total"}) {
        const auto f = find(words, QString::fromUtf8(below));
        ASSERT_FALSE(f.empty()) << below;
        EXPECT_GT(f.front().yMin, lowestMemo - 0.1) << below;
    }
    const auto titles = find(words, QStringLiteral("Valor Total"));
    // Looks about 3 mm under the titles to get the nearest detail line. `titles` cannot be empty
    // here, because the loop above has already required "Valor Total" on the same words. The
    // header's own label is the word "Linha:" with a colon and does not match.
    const auto firstLine = find(words, QStringLiteral("Linha"), titles.front().yMax + 3);
    ASSERT_FALSE(firstLine.empty());
    EXPECT_GT(firstLine.front().yMin, titles.front().yMax);
    // The left-hand filter echoes stay where they are.
    const auto dias = find(words, QStringLiteral("Dias Estoque"));
    ASSERT_FALSE(dias.empty());
    // The same top, 51.4, as in the position table of the first test: growth on the right must not
    // shift the left column.
    EXPECT_NEAR(dias.front().yMin, kMargin + 51.4, kTolerance);
}
