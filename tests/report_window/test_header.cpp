// The page header's texts: the ten steps of the header handler computed from
// the panel, and the echoes as they come out on the printed page.
#include "fixture.h"

#include "data/helpers.h"
#include "kit/DateEdit.h"
#include "report/report.h"
#include "ui/messages.h"

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <string>

using rwtest::scalar;

namespace {

std::string s(const QString& q) { return q.toStdString(); }

// Runs pdftotext with the output name "-", so the text arrives on standard output, and waits at
// most 30 seconds. When the tool yields nothing the result is an empty string, in which every
// "text is absent" check passes; pair such a check with one for a text that must be there.
std::string pdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    return p.readAllStandardOutput().toStdString();
}

} // namespace

TEST(Header, NoFilterAtAll)
{
    ui::MessageScript script;
    auto w = rwtest::shownWindow();
    // The run hands its preview to this handler; an empty one lets the click return with the run
    // finished and nothing opened.
    w->MostraPrevia = [](report::Report&) {};
    w->B_Visualiza->click();
    // The header handler is called directly and returns its texts as a value, so they can be
    // compared without printing a page.
    const est026::CabecalhoEstoque c = w->ppHeaderBand2BeforePrint();
    // The warehouse does not start at 0 like the other codes, so its code is read from the field
    // and its name looked up instead of being written here.
    const std::string almox = s(w->Edt_Almoxarifado->text());
    EXPECT_EQ(c.linha, "0 - <Todas>");
    EXPECT_EQ(c.camara, "0 - <Todas>");
    EXPECT_EQ(c.contrato, "0 - <Todos>");
    EXPECT_EQ(c.conservacao, "0 - <Todos>");
    EXPECT_EQ(c.produto, "0 - <Todos>");
    EXPECT_EQ(c.almoxarifado,
              almox + " - " + scalar("select nome from norva_mat.almoxarifado where codigo_almoxarifado = " + almox));
    EXPECT_EQ(c.dias, "0 à 9999");
    EXPECT_EQ(c.sif, "<Todos>");
    EXPECT_EQ(c.especieMovimento, "<Todos>");
    EXPECT_FALSE(c.mixVisivel);
    EXPECT_FALSE(c.dataBaseVisivel);
    EXPECT_FALSE(c.periodoVisivel);
    EXPECT_TRUE(c.estoqueEmVisivel);
    EXPECT_FALSE(c.somenteDisponivelVenda);
    EXPECT_FALSE(c.producaoBloqueada);
    EXPECT_EQ(c.titulo, "Estoque Físico Valorizado Sintético");
    // The session's company (1) has a logo in the demo data.
    ASSERT_TRUE(c.logo);
    // Dereferences the logo, hence the ASSERT before it: without a logo the test has to stop
    // there.
    EXPECT_FALSE(c.logo->isNull());
}

TEST(Header, EchoesFollowThePanel)
{
    // Gives shipped or cancelled boxes without an exit date one, a day after production. The nvl
    // calls matter: with expedido null and cancelado 1 the plain sum would be null and the row
    // skipped. Rows that have a date are left alone, so repeating the update changes nothing.
    rwtest::exec("update norva_pcp.lote_entrada set data_movimentacao_saida = data_producao + 1 "
                 "where nvl(expedido,0)+nvl(cancelado,0) > 0 and data_movimentacao_saida is null");
    ui::MessageScript script;
    auto w = rwtest::shownWindow();
    w->MostraPrevia = [](report::Report&) {};
    const std::string mix = scalar("select min(id_produto_mix) from norva_ven.produto_mix");
    rwtest::typeAndLeave(w->edCamara, "-1");
    rwtest::typeAndLeave(w->edContrato, "-1");
    w->EdtDiasEstoqueIni->setText("5");
    w->EdtDiasEstoqueFim->setText("60");
    w->chkListarSomenteCaixasDisponivel->setChecked(true);
    w->rdgOpcoesAnaliticoSintetico->SetItemIndex(1);
    // The lines are joined with ", " and their own blanks are kept: "  10" and "20" come out as "
    // 10, 20".
    w->MemoSIF->setPlainText("  10\n20");
    w->edtEspecieMovimento->setPlainText("E\nT");
    // The box comes before the code because leaving the mix field looks the code up only while the
    // box is checked; the name compared below depends on that.
    w->ckbMixProduto->setChecked(true);
    rwtest::typeAndLeave(w->edtMixProduto, mix);
    w->B_Visualiza->click();
    ASSERT_TRUE(script.shown().empty()) << script.shown().front().text;
    est026::CabecalhoEstoque c = w->ppHeaderBand2BeforePrint();
    EXPECT_EQ(c.camara, "-1 - <Sem Câmara>");
    // The second blank belongs to the caption, which is " <Sem Contrato>" with a leading blank;
    // joined to the code by " - " it gives "-1 -  <Sem Contrato>".
    EXPECT_EQ(c.contrato, "-1 -  <Sem Contrato>"); // two blanks after the dash
    EXPECT_EQ(c.dias, "5 à 60");
    EXPECT_EQ(c.sif, "  10, 20");
    EXPECT_EQ(c.especieMovimento, "E, T");
    EXPECT_TRUE(c.mixVisivel);
    EXPECT_EQ(c.mix, mix + " - " + s(w->txtMixProduto->text()));
    EXPECT_TRUE(c.somenteDisponivelVenda);
    EXPECT_FALSE(c.producaoBloqueada);
    EXPECT_EQ(c.titulo, "Estoque Físico Valorizado Analítico (por Fornecedor)");
    // Takes the mix and both lists out of the runs that follow. The chamber and the contract stay
    // at -1 to the end of the test.
    w->ckbMixProduto->setChecked(false);
    w->MemoSIF->clear();
    w->edtEspecieMovimento->clear();

    // Period alone: shown, and "Estoque em:" hidden.
    w->Chk_Periodo->setChecked(true);
    w->DT_Inicial->SetDate(db::makeDate(2024, 1, 2));
    w->DT_Final->SetDate(db::makeDate(2024, 3, 4));
    // Each change of the panel is followed by a new run, because the filter the header reads is
    // the one taken when a run starts.
    w->B_Visualiza->click();
    c = w->ppHeaderBand2BeforePrint();
    EXPECT_TRUE(c.periodoVisivel);
    EXPECT_EQ(c.periodo, "02/01/2024 a 04/03/2024");
    EXPECT_FALSE(c.estoqueEmVisivel);
    EXPECT_FALSE(c.dataBaseVisivel);
    EXPECT_FALSE(c.mixVisivel);

    // Period and base date: the period shows, "Estoque em:" stays hidden.
    w->ckbDataBase->setChecked(true); // checks the blocked-production box too
    // The 18:00 is part of the date set but not of the echo: the header is expected to show the
    // day alone.
    w->edtDataBase->SetDate(db::makeDateTime(2024, 6, 30, 18, 0, 0));
    w->B_Visualiza->click();
    c = w->ppHeaderBand2BeforePrint();
    EXPECT_TRUE(c.periodoVisivel);
    EXPECT_FALSE(c.estoqueEmVisivel);
    EXPECT_TRUE(c.dataBaseVisivel);
    EXPECT_EQ(c.dataBase, "30/06/2024"); // the text the field shows
    EXPECT_TRUE(c.producaoBloqueada);

    // Base date alone: no period, no "Estoque em:".
    w->Chk_Periodo->setChecked(false);
    w->B_Visualiza->click();
    c = w->ppHeaderBand2BeforePrint();
    EXPECT_FALSE(c.periodoVisivel);
    EXPECT_FALSE(c.estoqueEmVisivel);
    EXPECT_TRUE(c.dataBaseVisivel);

    // Neither: the print time again.
    w->ckbDataBase->setChecked(false);
    w->B_Visualiza->click();
    c = w->ppHeaderBand2BeforePrint();
    EXPECT_TRUE(c.estoqueEmVisivel);
    EXPECT_FALSE(c.dataBaseVisivel);
    // The header takes the field's text even while its label is hidden, so the empty string also
    // tells that unchecking the box left the date field blank.
    EXPECT_EQ(c.dataBase, "");
    EXPECT_TRUE(script.shown().empty());
}

TEST(Header, PagesShowTheTextsOfTheirRun)
{
    // The header's texts are worked out when the run starts printing: a
    // change on the panel afterwards does not reach the pages of that run.
    ui::MessageScript script;
    auto w = rwtest::shownWindow();
    // Keeps the report's address beyond the handler's call; it is printed further down, while the
    // window w is still alive.
    report::Report* printed = nullptr;
    w->MostraPrevia = [&printed](report::Report& r) { printed = &r; };
    w->B_Visualiza->click();
    ASSERT_NE(printed, nullptr);
    // Leaving the field changes the caption to "<Sem Câmara>", the text the pages would carry if
    // the header were worked out again when they are printed.
    rwtest::typeAndLeave(w->edCamara, "-1");
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("antes.pdf"));
    // The report already previewed is sent to a file without a new run: printer as the device, no
    // dialog, and the file name as its destination.
    printed->deviceType = report::DeviceType::Printer;
    printed->showPrintDialog = false;
    printed->outputFileName = pdf.toStdString();
    ASSERT_TRUE(printed->printToDevices());
    const std::string text = pdfText(pdf);
    EXPECT_NE(text.find("Câmara: 0 - <Todas>"), std::string::npos);
    EXPECT_EQ(text.find("<Sem Câmara>"), std::string::npos);
}

TEST(Header, CompanyWithoutLogoLeavesTheBoxEmpty)
{
    ui::MessageScript script;
    auto w = rwtest::shownWindow();
    // Changes the company of the database session, not the field on the panel. The window was
    // opened under company 1, so the missing logo shows that the handler looks it up when called.
    rwtest::exec("BEGIN NORVA.PKG_NORVA.SET_EMPRESA(2); END;");
    const est026::CabecalhoEstoque c = w->ppHeaderBand2BeforePrint();
    // Put back at once, before the check: the demo database is shared, and the other tests count
    // on company 1.
    rwtest::exec("BEGIN NORVA.PKG_NORVA.SET_EMPRESA(1); END;");
    EXPECT_FALSE(c.logo);
}

TEST(Header, PrintedPagesEchoTheFilters)
{
    ui::MessageScript script;
    auto w = rwtest::shownWindow();
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("eco.pdf"));
    // With a file name here the print button writes the pages to that file.
    w->ArquivoImpressao = pdf.toStdString();
    rwtest::typeAndLeave(w->edCamara, "-1");
    rwtest::typeAndLeave(w->edContrato, "-1");
    w->MemoSIF->setPlainText("  " +
                             QString::fromStdString(scalar("select min(codigo_sif) from norva_pcp.lote_entrada")));
    w->B_Imprime->click();
    // A missing file is reported with the last message shown. The test for an empty list is needed
    // because back() on an empty vector is undefined.
    ASSERT_TRUE(QFile::exists(pdf)) << (script.shown().empty() ? "" : script.shown().back().text);
    const std::string text = pdfText(pdf);
    // (the two blanks of the contract echo are not told apart by the text reader)
    EXPECT_NE(text.find("-1 - "), std::string::npos);
    EXPECT_NE(text.find(" <Sem Contrato>"), std::string::npos);
    for (const char* expected : {"Estoque Físico Valorizado Sintético", "-1 - <Sem Câmara>", "0 - <Todas>",
                                 "0 - <Todos>", "0 à 9999", "EST026"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
    EXPECT_EQ(text.find("Mix de Produto:"), std::string::npos);
    EXPECT_EQ(text.find("Data Base:"), std::string::npos);
    EXPECT_NE(text.find("Estoque em:"), std::string::npos);
}

namespace {

// Top of the first word `word` on page 1, in points (pdftotext -bbox).
double wordTop(const QString& pdf, const std::string& word)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"),
            {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
             QStringLiteral("1"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    const std::string html = p.readAllStandardOutput().toStdString();
    // The leading ">" makes the whole word match: "Caixas" is not found inside a longer word that
    // ends in it.
    const std::string tail = ">" + word + "</word>";
    const auto at = html.find(tail);
    if (at == std::string::npos) return -1;
    const auto open = html.rfind("<word", at);
    const auto y = html.find("yMin=\"", open);
    double v = -1;
    // The 6 skips the characters of yMin=" up to the first digit. from_chars ignores the locale,
    // so 140.5 is read whole even where the decimal sign is a comma.
    std::from_chars(html.data() + y + 6, html.data() + html.size(), v); // the attribute's digits, up to its quote
    return v;
}

void printTo(TF_REstoqueFisicoValorizadoQuelmar& w, const QString& pdf)
{
    w.ArquivoImpressao = pdf.toStdString();
    w.B_Imprime->click();
}

} // namespace

TEST(Header, PeriodAndBaseDateOnThePrintedPage)
{
    rwtest::exec("update norva_pcp.lote_entrada set data_movimentacao_saida = data_producao + 1 "
                 "where nvl(expedido,0)+nvl(cancelado,0) > 0 and data_movimentacao_saida is null");
    ui::MessageScript script;
    auto w = rwtest::shownWindow();
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("periodo.pdf"));
    // The whole part is the day and the fraction the time, so floor gives the server's today at
    // midnight.
    const double hoje = std::floor(DataHoraServidor());
    w->Chk_Periodo->setChecked(true);
    w->DT_Inicial->SetDate(hoje - 400);
    w->DT_Final->SetDate(hoje);
    w->ckbDataBase->setChecked(true);
    w->edtDataBase->SetDate(hoje);
    printTo(*w, pdf);
    ASSERT_TRUE(QFile::exists(pdf)) << (script.shown().empty() ? "" : script.shown().back().text);
    const std::string text = pdfText(pdf);
    EXPECT_NE(text.find("Período:"), std::string::npos);
    // Compared with the fields' own text, so the check holds whatever day the test runs on.
    EXPECT_NE(text.find(w->DT_Inicial->Text() + " a " + w->DT_Final->Text()), std::string::npos);
    EXPECT_NE(text.find("Data Base:"), std::string::npos);
    EXPECT_NE(text.find(w->edtDataBase->Text()), std::string::npos);
    EXPECT_EQ(text.find("Estoque em:"), std::string::npos);
    EXPECT_EQ(text.find("Mix de Produto:"), std::string::npos);
}

TEST(Header, LongSifListGrowsTheHeaderDownwards)
{
    ui::MessageScript script;
    auto w = rwtest::shownWindow();
    QTemporaryDir dir;
    const QString curta = dir.filePath(QStringLiteral("curta.pdf"));
    const QString longa = dir.filePath(QStringLiteral("longa.pdf"));
    const std::string sif = scalar("select min(codigo_sif) from norva_pcp.lote_entrada");
    w->MemoSIF->setPlainText(QString::fromStdString(sif));
    printTo(*w, curta);
    QString lista = QString::fromStdString(sif);
    // Adds 60 lines, 90000 to 90059, to the one real code; finding the last of them in the PDF
    // shows that the list was not cut.
    for (int i = 0; i < 60; ++i) lista += QStringLiteral("\n%1").arg(90000 + i);
    w->MemoSIF->setPlainText(lista);
    printTo(*w, longa);
    ASSERT_TRUE(QFile::exists(curta));
    ASSERT_TRUE(QFile::exists(longa));
    const std::string text = pdfText(longa);
    EXPECT_NE(text.find("90059"), std::string::npos); // the whole list is printed
    const double antes = wordTop(curta, "Caixas");
    const double depois = wordTop(longa, "Caixas");
    // Rules out the -1 of a word not found. For the long list the next check does the same, since
    // -1 can never exceed a positive height plus 20.
    ASSERT_GT(antes, 0);
    // The margin of 20 points keeps a tiny shift from passing as growth.
    EXPECT_GT(depois, antes + 20); // the column titles moved down with the list
}
