// The filter panel: controls, defaults, positions, tab order, show handling,
// enabling rules, the class cycle, F3, character filters and Enter rules.
#include "fixture.h"

#include "kit/DateEdit.h"
#include "report/report.h"
#include "support/user_text.h"
#include "ui/language.h"
#include "ui/messages.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QtTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using rwtest::scalar;

namespace {

// Records the search handlers that a click or F3 reached.
class RecordingWindow : public TF_REstoqueFisicoValorizadoQuelmar {
public:
    // Holds the names in the order the handlers ran. The overrides do not call the base class, so
    // only the record is made, and comparing the whole vector also catches a handler that ran
    // twice.
    std::vector<std::string> searches;
    // The string pushed is the button's object name: the F3 test uses the same string to look the
    // button up with findChild, so a renamed button needs its string changed here and in that
    // test's table.
    void btn_empresaClick() override { searches.push_back("btn_empresa"); }
    void b_almoxarifadoClick() override { searches.push_back("b_almoxarifado"); }
    void b_LinhaClick() override { searches.push_back("b_Linha"); }
    void b_CamaraClick() override { searches.push_back("b_Camara"); }
    void b_ContratoClick() override { searches.push_back("b_Contrato"); }
    void btnConservacaoClick() override { searches.push_back("btnConservacao"); }
    void SpeedButton1Click() override { searches.push_back("SpeedButton1"); }
    void btnMixProdutoClick() override { searches.push_back("btnMixProduto"); }
    void btnEspecieMovimentoClick() override { searches.push_back("btnEspecieMovimento"); }
};

// toStdString gives UTF-8, so captions with accents can be compared with the literals of this
// file, and a failing check prints readable text.
std::string s(const QString& q) { return q.toStdString(); }

// The single-line fields with what each keeps of the text `typed`.
const char* const typed = "a1-2,x9";
// `expected` is `typed` without the characters the field refuses. The others stay in their order,
// because a filter drops single characters and does not reject the whole text.
struct Filtered {
    QLineEdit* field;
    const char* expected;
};
// The pointers belong to the window passed in, so the list is usable only while that window lives.
// edtMixProduto is left out: it is read-only until its box is checked.
std::vector<Filtered> filteredFields(TF_REstoqueFisicoValorizadoQuelmar& w)
{
    // Three kinds of field, shown on "a1-2,x9": digits only gives "129", digits and the minus sign
    // give "1-29", and a field without a filter keeps the text as it is.
    return {
        {w.edLinha, "129"},
        {w.edCamara, "1-29"},
        {w.edContrato, "1-29"},
        {w.edtConservacao, "1-29"},
        {w.EdtDiasEstoqueIni, "1-29"},
        {w.EdtDiasEstoqueFim, "1-29"},
        {w.edt_empresa, "a1-2,x9"},
        {w.Edt_Almoxarifado, "a1-2,x9"},
        {w.EdtProduto, "a1-2,x9"},
    };
}

} // namespace

// Checks the designed state in two steps: sizes and title on a window not yet shown, then
// positions, texts and visibility after show(). A deliberate change to the form's layout has to be
// repeated in the numbers here.
TEST(Panel, ControlsDefaultsAndPositions)
{
    rwtest::demo();
    TF_REstoqueFisicoValorizadoQuelmar w; // not shown: the designed defaults
    EXPECT_EQ(w.windowTitle(), "EST026 - Estoque Físico Valorizado");
    EXPECT_EQ(w.size(), QSize(597, 588));
    EXPECT_EQ(w.pnlFiltros->height(), 397);
    EXPECT_EQ(w.pnlDisponivel->height(), 18);
    EXPECT_EQ(w.pnlBloqueada->height(), 18);
    // The checks that follow need a shown window with its events handled: positions are read after
    // the show handling, and isVisible() would be false for every child of a hidden window.
    w.show();
    QApplication::processEvents();
    // mapTo gives the panel's place in the window's own coordinates, so the check holds whatever
    // parent widgets lie between the two.
    EXPECT_EQ(w.pnlFiltros->mapTo(&w, QPoint(0, 0)).y(), 37);
    EXPECT_EQ(w.pnlOpcoes->height(), 118);

    // One line of the panel: the code field, its search button and the description label to the
    // right, with the text expected in the field and in the label.
    struct Row {
        QLineEdit* field;
        const char* text;
        QToolButton* button;
        int buttonX;
        QLabel* desc;
        const char* caption;
    };
    // buttonX is a column of its own because the contract's button is expected at 193 and the
    // others at 196. The mix row starts with both texts empty, while the other rows start at "0"
    // with a caption for all.
    const Row rows[] = {
        {w.edLinha, "0", w.b_Linha, 196, w.lblLinha, "<Todas>"},
        {w.edCamara, "0", w.b_Camara, 196, w.lblCamara, "<Todas>"},
        {w.edContrato, "0", w.b_Contrato, 193, w.lblContrato, "<Todos>"},
        {w.edtConservacao, "0", w.btnConservacao, 196, w.txtConservacao, "<Todos>"},
        {w.EdtProduto, "0", w.SpeedButton1, 196, w.Label8, "<Todos>"},
        {w.edtMixProduto, "", w.btnMixProduto, 196, w.txtMixProduto, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(s(r.field->objectName()));
        EXPECT_EQ(s(r.field->text()), r.text);
        EXPECT_EQ(r.field->x(), 123);
        EXPECT_EQ(r.field->width(), 71);
        EXPECT_EQ(r.button->x(), r.buttonX);
        EXPECT_EQ(r.button->size(), QSize(21, 21));
        EXPECT_EQ(r.desc->x(), 220);
        EXPECT_EQ(r.desc->width(), 322);
        EXPECT_EQ(s(r.desc->text()), r.caption);
        EXPECT_TRUE(r.desc->font().bold());
        EXPECT_EQ(r.desc->palette().color(QPalette::WindowText), QColor(0, 0, 128));
    }
    EXPECT_EQ(w.edLinha->maxLength(), 10);
    EXPECT_TRUE(w.edtMixProduto->isReadOnly());
    EXPECT_FALSE(w.btnMixProduto->isEnabled());
    // This proves something only because the window is shown by now: the label itself is hidden,
    // not merely part of a hidden window.
    EXPECT_FALSE(w.txtMixProduto->isVisible());
    EXPECT_FALSE(w.ckbMixProduto->isChecked());
    for (QCheckBox* c : {w.chkTendal, w.chkDesossa, w.chkMiudos, w.chkSubProduto}) EXPECT_TRUE(c->isChecked());
    // The leading blanks belong to the caption and are compared too, so trimming the text in the
    // form makes this fail.
    EXPECT_EQ(s(w.ckbDataBase->text()), "       Data Base");
    EXPECT_FALSE(w.ckbDataBase->isChecked());
    EXPECT_FALSE(w.edtDataBase->isEnabled());
    EXPECT_TRUE(w.edtDataBase->IsEmpty());
    EXPECT_EQ(w.edtDataBase->width(), 160);
    EXPECT_FALSE(w.Chk_Periodo->isChecked());
    for (TDateEdit* d : {w.DT_Inicial, w.DT_Final}) {
        EXPECT_TRUE(d->IsEmpty());
        EXPECT_FALSE(d->isEnabled());
        EXPECT_EQ(d->width(), 108);
    }
    // The widest range is the default: from 0 to 9999 days in stock.
    EXPECT_EQ(s(w.EdtDiasEstoqueIni->text()), "0");
    EXPECT_EQ(s(w.EdtDiasEstoqueFim->text()), "9999");
    EXPECT_EQ(w.MemoSIF->size(), QSize(71, 58));
    EXPECT_EQ(w.edtEspecieMovimento->size(), QSize(71, 58));
    EXPECT_EQ(s(w.chkListarSomenteCaixasDisponivel->text()), "Listar Somente Caixas em Câmaras Disponíveis para Venda");
    EXPECT_EQ(s(w.ckbListarCaixasProducaoBloqueada->text()), "Listar Caixas com Produção \"Bloqueada\"");
    EXPECT_EQ(w.chkListarSomenteCaixasDisponivel->x(), 123);
    EXPECT_EQ(w.ckbListarCaixasProducaoBloqueada->x(), 123);
    EXPECT_FALSE(w.chkListarSomenteCaixasDisponivel->isChecked());
    EXPECT_FALSE(w.ckbListarCaixasProducaoBloqueada->isChecked());
    EXPECT_EQ(w.rdgOpcoesAnaliticoSintetico->Count(), 2);
    EXPECT_EQ(w.rdgOpcoesAnaliticoSintetico->ItemIndex(), 0);
    EXPECT_EQ(s(w.rdgOpcoesAnaliticoSintetico->Item(0)->text()), "Sintético (por Produto)");
    EXPECT_EQ(s(w.rdgOpcoesAnaliticoSintetico->Item(1)->text()), "Analítico (por Produto e Fornecedor");
    EXPECT_EQ(s(w.lblOpcoes->text()), "Opções");

    // Every caption ends 5 pixels before its field and shows in full.
    for (QLabel* l : w.pnlFiltros->findChildren<QLabel*>()) {
        // Captions stand left of the field column at 123. Labels from there on, such as the
        // descriptions at 220, are not captions and would fail the alignment check.
        if (l->x() >= 123) continue;
        SCOPED_TRACE(s(l->text()));
        // QRect::right() is the last pixel inside the label, x + width - 1, hence the + 1: a
        // caption ending just before pixel 118 leaves 5 pixels to the field at 123.
        EXPECT_EQ(l->geometry().right() + 1, 118);
        EXPECT_LE(l->fontMetrics().horizontalAdvance(l->text()), l->width());
    }
}

// Sends real Tab keys from the company field on and compares the focused widget after each one, so
// the order tested is the one a user meets, including which controls are passed over.
TEST(Panel, TabOrderWalksThePanelTopToBottom)
{
    auto w = rwtest::shownWindow();
    // Tab skips disabled controls, and the date fields are disabled until their boxes are checked.
    // The base date comes before the comparison because the comparison's box is enabled only with
    // it.
    w->Chk_Periodo->setChecked(true);
    w->ckbDataBase->setChecked(true);
    w->ckbCompararCom->setChecked(true);
    w->ckbMixProduto->setChecked(true);
    // Search buttons are not in the list: Tab must go from field to field without stopping on
    // them. A new control that takes Tab focus has to be added here at its place.
    const std::vector<QWidget*> expected = {w->edt_empresa,
                                            w->Edt_Almoxarifado,
                                            w->edLinha,
                                            w->edCamara,
                                            w->edContrato,
                                            w->edtConservacao,
                                            w->EdtProduto,
                                            w->ckbMixProduto,
                                            w->edtMixProduto,
                                            w->MemoSIF,
                                            w->chkTendal,
                                            w->chkDesossa,
                                            w->chkMiudos,
                                            w->chkSubProduto,
                                            w->ckbDataBase,
                                            w->edtDataBase,
                                            w->ckbCompararCom,
                                            w->edtDataComparacao,
                                            w->Chk_Periodo,
                                            w->DT_Inicial,
                                            w->DT_Final,
                                            w->EdtDiasEstoqueIni,
                                            w->EdtDiasEstoqueFim,
                                            w->edtEspecieMovimento,
                                            w->chkListarSomenteCaixasDisponivel,
                                            w->ckbListarCaixasProducaoBloqueada};
    ui::MessageScript script;
    w->edt_empresa->setFocus();
    for (size_t i = 1; i < expected.size(); ++i) {
        // The key goes to whichever widget has the focus now, so each step starts where the last
        // one ended.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // ASSERT, not EXPECT: after one wrong step all later ones would be off as well and hide
        // the place where the order broke.
        ASSERT_EQ(QApplication::focusWidget(), expected[i])
            << "step " << i << " got " << s(QApplication::focusWidget()->objectName());
    }
    // The option group is skipped by Tab: the panel wraps to the company field.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), w->edt_empresa);
}

TEST(Panel, ShowLoadsTheCurrentCompanyAndItsDefaultWarehouse)
{
    // Created before the window, because the show handling runs inside shownWindow() and its
    // messages must already be recorded for the last check.
    ui::MessageScript script;
    auto w = rwtest::shownWindow();
    // The expected values are read from the database and not written as literals, so the test
    // follows the data for company 1 instead of fixing one warehouse code or name.
    const std::string padrao = scalar("select almoxarifado_padrao from norva_ven.parametros where codigo_empresa = 1");
    EXPECT_EQ(s(w->edt_empresa->text()), "1");
    EXPECT_EQ(s(w->Label4->text()), scalar("select razao_social from norva_fis.empresa where codigo_empresa = 1"));
    EXPECT_EQ(s(w->Edt_Almoxarifado->text()), padrao);
    EXPECT_EQ(s(w->lbl_AlmoxarifadoDescricao->text()),
              scalar("select nome from norva_mat.almoxarifado where codigo_almoxarifado = " + padrao));
    EXPECT_TRUE(script.shown().empty());
}

// Points company 1's default warehouse at one of another company, shows the window and expects the
// same warning twice from that single show, with the code left in the field and no description.
TEST(Panel, ShowWarnsTwiceWhenTheDefaultWarehouseBelongsToAnotherCompany)
{
    rwtest::demo();
    const std::string padrao = scalar("select almoxarifado_padrao from norva_ven.parametros where codigo_empresa = 1");
    // min() picks the same warehouse on each run over the same data; the only condition is that it
    // does not belong to company 1.
    const std::string outro =
        scalar("select min(codigo_almoxarifado) from norva_mat.almoxarifado where codigo_empresa <> 1");
    rwtest::exec("update norva_ven.parametros set almoxarifado_padrao = " + outro + " where codigo_empresa = 1");
    ui::MessageScript script;
    auto w = std::make_unique<TF_REstoqueFisicoValorizadoQuelmar>();
    w->show(); // the show handling alone, no field left yet
    // The row is put back right after show(), before the first ASSERT can leave the test, because
    // other tests read the same default. The window has already loaded the changed code by then,
    // so the checks below still see it.
    rwtest::exec("update norva_ven.parametros set almoxarifado_padrao = " + padrao + " where codigo_empresa = 1");
    ASSERT_EQ(script.shown().size(), 2u);
    for (const auto& m : script.shown()) {
        EXPECT_EQ(m.text, "Almoxarifado não localizado!");
        EXPECT_EQ(m.title, "..:: Atenção ::..");
        EXPECT_EQ(m.icon, ui::MsgIcon::Warning);
    }
    EXPECT_EQ(s(w->Edt_Almoxarifado->text()), outro); // the field keeps the code
    EXPECT_EQ(s(w->lbl_AlmoxarifadoDescricao->text()), "");
}

// Walks through the boxes that enable other controls. They differ in what happens to the values:
// the period keeps its dates, the base date is emptied, and the mix is emptied when switched on as
// well as off.
TEST(Panel, EnablingRules)
{
    auto w = rwtest::shownWindow();
    // Period: the dates follow the box and keep their values.
    w->Chk_Periodo->click();
    EXPECT_TRUE(w->DT_Inicial->isEnabled());
    EXPECT_TRUE(w->DT_Final->isEnabled());
    // Set so that the check after unchecking has something to lose: an empty field could not show
    // that the value was kept.
    w->DT_Inicial->SetDate(db::makeDate(2024, 3, 1));
    w->Chk_Periodo->click();
    EXPECT_FALSE(w->DT_Inicial->isEnabled());
    EXPECT_FALSE(w->DT_Final->isEnabled());
    EXPECT_EQ(w->DT_Inicial->Text(), "01/03/2024");

    // Base date: checking checks the blocked-production box; unchecking
    // empties the date and leaves that box checked.
    w->ckbDataBase->click();
    EXPECT_TRUE(w->edtDataBase->isEnabled());
    EXPECT_TRUE(w->ckbListarCaixasProducaoBloqueada->isChecked());
    w->edtDataBase->SetDate(db::makeDate(2024, 5, 10));
    w->ckbDataBase->click();
    EXPECT_FALSE(w->edtDataBase->isEnabled());
    EXPECT_TRUE(w->edtDataBase->IsEmpty());
    // The field's text may still hold the mask's separators when it is empty, so the check looks
    // for digits and not for an empty string.
    EXPECT_EQ(s(w->edtDataBase->text()).find_first_of("0123456789"), std::string::npos);
    EXPECT_TRUE(w->ckbListarCaixasProducaoBloqueada->isChecked());

    // Mix: editable, button on and name shown; toggling empties both ways.
    w->edtMixProduto->setText("7");
    w->txtMixProduto->setText("velho");
    w->ckbMixProduto->click();
    EXPECT_FALSE(w->edtMixProduto->isReadOnly());
    EXPECT_TRUE(w->btnMixProduto->isEnabled());
    EXPECT_TRUE(w->txtMixProduto->isVisible());
    EXPECT_EQ(w->edtMixProduto->text(), "");
    EXPECT_EQ(w->txtMixProduto->text(), "");
    // The background shows whether the field can be edited: the button colour while read-only,
    // another one while editable. The last check of this test is the counterpart.
    EXPECT_NE(w->edtMixProduto->palette().color(QPalette::Base), w->palette().color(QPalette::Button));
    w->edtMixProduto->setText("2");
    w->txtMixProduto->setText("nome");
    w->ckbMixProduto->click();
    EXPECT_TRUE(w->edtMixProduto->isReadOnly());
    EXPECT_FALSE(w->btnMixProduto->isEnabled());
    EXPECT_FALSE(w->txtMixProduto->isVisible());
    EXPECT_EQ(w->edtMixProduto->text(), "");
    EXPECT_EQ(w->txtMixProduto->text(), "");
    EXPECT_EQ(w->edtMixProduto->palette().color(QPalette::Base), w->palette().color(QPalette::Button));
}

// Beside the base date, the second date of a comparison: a box enabled with
// the base date and its date field enabled with it, like the base date's;
// the totals by warehouse in the options; neither with the ageing report;
// their captions in the module's three languages.
TEST(Panel, ComparisonAndWarehouseTotalsBoxes)
{
    auto w = rwtest::shownWindow();
    // The start state: with the base date unchecked, the comparison's box itself is disabled and
    // not only its date, while the totals box is free from the start because it depends only on
    // the ageing report.
    EXPECT_FALSE(w->ckbCompararCom->isChecked());
    EXPECT_FALSE(w->ckbCompararCom->isEnabled()) << "no comparison without the base date";
    EXPECT_FALSE(w->edtDataComparacao->isEnabled());
    EXPECT_TRUE(w->edtDataComparacao->IsEmpty());
    EXPECT_EQ(w->edtDataComparacao->width(), w->edtDataBase->width());
    EXPECT_EQ(w->edtDataComparacao->y(), w->edtDataBase->y()) << "beside the base date";
    EXPECT_GT(w->ckbCompararCom->x(), w->edtDataBase->geometry().right());
    EXPECT_LE(w->edtDataComparacao->geometry().right(), w->pnlFiltros->width());
    EXPECT_FALSE(w->ckbTotaisAlmoxarifado->isChecked());
    EXPECT_TRUE(w->ckbTotaisAlmoxarifado->isEnabled());

    w->ckbDataBase->click();
    EXPECT_TRUE(w->ckbCompararCom->isEnabled());
    // Enabling goes in two steps: the base date enables only the box, and the date field waits
    // until that box is checked.
    EXPECT_FALSE(w->edtDataComparacao->isEnabled());
    w->ckbCompararCom->click();
    EXPECT_TRUE(w->edtDataComparacao->isEnabled());
    w->edtDataComparacao->SetDate(db::makeDate(2024, 5, 10));
    // Unchecked, the date is emptied, as the base date's is.
    w->ckbCompararCom->click();
    EXPECT_FALSE(w->edtDataComparacao->isEnabled());
    EXPECT_TRUE(w->edtDataComparacao->IsEmpty());
    // The base date unchecked takes the comparison with it.
    w->ckbCompararCom->click();
    // A date is set again because the step before emptied the field. Without it the IsEmpty check
    // below would pass even if unchecking the base date cleared nothing.
    w->edtDataComparacao->SetDate(db::makeDate(2024, 5, 10));
    w->ckbDataBase->click();
    EXPECT_FALSE(w->ckbCompararCom->isChecked());
    EXPECT_FALSE(w->ckbCompararCom->isEnabled());
    EXPECT_TRUE(w->edtDataComparacao->IsEmpty());

    // The ageing report is neither compared nor ended with the totals.
    w->ckbDataBase->click();
    // Both boxes must be checked before the ageing box is clicked; otherwise the checks below
    // could not tell unchecking from never having been checked.
    w->ckbCompararCom->click();
    w->ckbTotaisAlmoxarifado->click();
    w->ckbFaixasIdade->click();
    EXPECT_FALSE(w->ckbCompararCom->isChecked());
    EXPECT_FALSE(w->ckbCompararCom->isEnabled());
    EXPECT_FALSE(w->ckbTotaisAlmoxarifado->isChecked());
    EXPECT_FALSE(w->ckbTotaisAlmoxarifado->isEnabled());
    // The comparison is enabled again here because the base date stayed checked all along. Only
    // the enabling is tested on the way back, not whether the boxes regain their check marks.
    w->ckbFaixasIdade->click();
    EXPECT_TRUE(w->ckbCompararCom->isEnabled());
    EXPECT_TRUE(w->ckbTotaisAlmoxarifado->isEnabled());

    struct Captions {
        int idioma;
        const char* comparar;
        const char* totais;
    };
    // Portuguese comes last because the active language is shared by the whole program: the loop
    // ends with it set for the tests that run next.
    const Captions captions[] = {{ui::LangSpanish, "Comparar con", "Totales por almacén y cámara"},
                                 {ui::LangEnglish, "Compare with", "Totals by warehouse and chamber"},
                                 {ui::LangPortuguese, "Comparar com", "Totais por almoxarifado e câmara"}};
    for (const Captions& c : captions) {
        // The window is already open, so this also tests that captions change in place, without
        // building the window again.
        ui::setActiveLanguage(c.idioma);
        EXPECT_EQ(s(w->ckbCompararCom->text()), c.comparar);
        EXPECT_EQ(s(w->ckbTotaisAlmoxarifado->text()), c.totais);
        // The caption shares the box's width with its check square, so at least 20 pixels must
        // remain beside the text in each language.
        EXPECT_LE(w->ckbCompararCom->fontMetrics().horizontalAdvance(w->ckbCompararCom->text()) + 20,
                  w->ckbCompararCom->width())
            << "the caption shows in full";
    }
}

TEST(Panel, ClassBoxesCycleSoThatOneStaysChecked)
{
    auto w = rwtest::shownWindow();
    // The order of this array is the cycle: each box hands over to the next one, and the last one
    // to the first.
    QCheckBox* boxes[] = {w->chkTendal, w->chkDesossa, w->chkMiudos, w->chkSubProduto};
    // The last box unchecked of each kind brings back the next in the cycle.
    for (int last = 0; last < 4; ++last) {
        SCOPED_TRACE(last);
        // All four start checked, so that each click below unchecks a box. The round before left
        // only one checked.
        for (QCheckBox* b : boxes) b->setChecked(true);
        // With last = 1 the clicks go to boxes 2, 3, 0 and 1. After three of them only box 1 is
        // checked; unchecking it must bring back box 2, which is (1 + 1) % 4. With last = 3 the
        // cycle wraps to box 0.
        for (int i = 1; i <= 4; ++i) boxes[(last + i) % 4]->click(); // `last` is unchecked last
        for (int i = 0; i < 4; ++i) EXPECT_EQ(boxes[i]->isChecked(), i == (last + 1) % 4) << i;
    }
    // Unchecking one of several changes nothing else.
    for (QCheckBox* b : boxes) b->setChecked(true);
    w->chkMiudos->click();
    EXPECT_TRUE(w->chkTendal->isChecked());
    EXPECT_FALSE(w->chkMiudos->isChecked());
    EXPECT_TRUE(w->chkSubProduto->isChecked());
}

TEST(Panel, F3ClicksTheFieldsSearch)
{
    rwtest::demo();
    ui::MessageScript script;
    // Built here and not taken from shownWindow(), because the test needs the subclass that
    // records the handlers.
    RecordingWindow w;
    w.show();
    w.activateWindow();
    // Key and focus checks need an active window: in an inactive one setFocus() does not make the
    // field the focused widget. If activation fails, nothing below would mean anything, hence
    // ASSERT.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    const std::pair<QWidget*, const char*> fields[] = {{w.edt_empresa, "btn_empresa"},
                                                       {w.Edt_Almoxarifado, "b_almoxarifado"},
                                                       {w.edLinha, "b_Linha"},
                                                       {w.edCamara, "b_Camara"},
                                                       {w.edContrato, "b_Contrato"},
                                                       {w.edtConservacao, "btnConservacao"},
                                                       {w.EdtProduto, "SpeedButton1"},
                                                       {w.edtMixProduto, "btnMixProduto"},
                                                       {w.edtEspecieMovimento, "btnEspecieMovimento"}};
    for (const auto& [field, button] : fields) {
        SCOPED_TRACE(button);
        w.searches.clear();
        field->setFocus();
        // The vector must hold exactly one name, so the test fails when F3 reaches no handler, a
        // wrong one or two of them.
        QTest::keyClick(field, Qt::Key_F3);
        // The disabled mix button is clicked too (its box is unchecked).
        EXPECT_EQ(w.searches, std::vector<std::string>{button});
        // A mouse click on the button runs the same handler.
        w.searches.clear();
        auto* b = w.findChild<QToolButton*>(button);
        ASSERT_NE(b, nullptr);
        // click() on a disabled button does nothing, so the mix button, whose box is unchecked
        // here, is tested through F3 alone.
        if (b->isEnabled()) {
            b->click();
            EXPECT_EQ(w.searches, std::vector<std::string>{button});
        }
    }
    // F3 in a field without a search does nothing.
    w.searches.clear();
    w.MemoSIF->setFocus();
    QTest::keyClick(w.MemoSIF, Qt::Key_F3);
    EXPECT_TRUE(w.searches.empty());
}

TEST(Panel, CharacterFilters)
{
    // Declared before the window and so destroyed after it. Going from field to field leaves
    // half-typed codes behind, and messages these may raise are not what this test checks.
    ui::MessageScript script;
    auto w = rwtest::shownWindow();
    for (const Filtered& c : filteredFields(*w)) {
        auto* e = c.field;
        SCOPED_TRACE(s(e->objectName()));
        e->setFocus();
        e->clear();
        // keyClicks sends one key at a time, so the filter sees single characters. Text that
        // arrives as a whole has its own test at the end.
        QTest::keyClicks(e, QString::fromLatin1(typed));
        EXPECT_EQ(s(e->text()), c.expected);
        QTest::keyClick(e, Qt::Key_Backspace); // Backspace passes every filter
        // Backspace at the end removes the last character kept: "129" becomes "12" and "a1-2,x9"
        // becomes "a1-2,x".
        EXPECT_EQ(s(e->text()), std::string(c.expected).substr(0, std::string(c.expected).size() - 1));
    }
    // The memos take every character.
    w->MemoSIF->setFocus();
    QTest::keyClicks(w->MemoSIF, QStringLiteral("a1-"));
    EXPECT_EQ(s(w->MemoSIF->toPlainText()), "a1-");
    w->edtEspecieMovimento->setFocus();
    QTest::keyClicks(w->edtEspecieMovimento, QStringLiteral("E x"));
    EXPECT_EQ(s(w->edtEspecieMovimento->toPlainText()), "E x");
}

// Covers the three answers to Enter: moving on from a plain field, a new line in the SIF memo, and
// moving on without a new line from the movement-kind memo.
TEST(Panel, EnterRules)
{
    ui::MessageScript script;
    auto w = rwtest::shownWindow();
    // A plain field: Enter moves on and types nothing.
    w->edLinha->setFocus();
    QTest::keyClick(w->edLinha, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), w->edCamara);
    EXPECT_EQ(s(w->edLinha->text()), "0");
    // The SIF memo takes Enter as a new line.
    w->MemoSIF->setFocus();
    QTest::keyClicks(w->MemoSIF, QStringLiteral("10"));
    QTest::keyClick(w->MemoSIF, Qt::Key_Return);
    QTest::keyClicks(w->MemoSIF, QStringLiteral("20"));
    EXPECT_EQ(QApplication::focusWidget(), w->MemoSIF);
    EXPECT_EQ(s(w->MemoSIF->toPlainText()), "10\n20");
    // The movement-kind memo: key preview off inside it, Enter makes no line
    // and moves to the next control; leaving switches key preview on again.
    w->edtEspecieMovimento->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(w->KeyPreview);
    QTest::keyClicks(w->edtEspecieMovimento, QStringLiteral("E1"));
    QTest::keyClick(w->edtEspecieMovimento, Qt::Key_Return);
    EXPECT_EQ(s(w->edtEspecieMovimento->toPlainText()), "E1");
    EXPECT_EQ(QApplication::focusWidget(), w->chkListarSomenteCaixasDisponivel);
    EXPECT_TRUE(w->KeyPreview);
}

TEST(Panel, EmptyDaysFieldsBecomeZeroWhenLeft)
{
    ui::MessageScript script;
    auto w = rwtest::shownWindow();
    rwtest::typeAndLeave(w->EdtDiasEstoqueIni, "");
    EXPECT_EQ(s(w->EdtDiasEstoqueIni->text()), "0");
    // An empty final field becomes "0" too, not its default of 9999, so clearing it narrows the
    // range instead of opening it.
    rwtest::typeAndLeave(w->EdtDiasEstoqueFim, "");
    EXPECT_EQ(s(w->EdtDiasEstoqueFim->text()), "0");
    rwtest::typeAndLeave(w->EdtDiasEstoqueFim, "30");
    EXPECT_EQ(s(w->EdtDiasEstoqueFim->text()), "30");
}

TEST(Panel, DateEditsCanBeEmptyAndTakeTypedDates)
{
    ui::MessageScript script;
    auto w = rwtest::shownWindow();
    w->Chk_Periodo->setChecked(true);
    w->DT_Inicial->setFocus();
    // The field has an input mask, so typing starts from the first position. Only digits are typed
    // and the mask supplies the slashes, day first: "05022024" is 5 February 2024.
    w->DT_Inicial->setCursorPosition(0);
    QTest::keyClicks(w->DT_Inicial, QStringLiteral("05022024"));
    // ASSERT, because the next line dereferences the optional value.
    ASSERT_TRUE(w->DT_Inicial->Date());
    EXPECT_EQ(*w->DT_Inicial->Date(), db::makeDate(2024, 2, 5));
    EXPECT_EQ(w->DT_Inicial->Text(), "05/02/2024");
    // An impossible date is no date.
    w->DT_Final->setFocus();
    w->DT_Final->setCursorPosition(0);
    QTest::keyClicks(w->DT_Final, QStringLiteral("31022024"));
    EXPECT_FALSE(w->DT_Final->Date());
    // Text() is empty for a date that does not exist although its digits are still on display, so
    // Text() alone cannot tell an empty field from a wrong one.
    EXPECT_EQ(w->DT_Final->Text(), "");
    // A mask with nothing typed is left empty, without a word.
    w->DT_Final->clear();
    QTest::keyClick(w->DT_Final, Qt::Key_Tab);
    EXPECT_TRUE(w->DT_Final->IsEmpty());
    EXPECT_TRUE(script.shown().empty());
}

// Leaves each of the three date fields with a date that cannot be, in three languages. Exactly one
// warning must come, the typed text must stay and the focus must return to the field.
TEST(Panel, ADateThatDoesNotExistWarnsAndKeepsTheFocus)
{
    struct Case {
        const char* typed;
        const char* shown; // the text the warning names
        int language;
        const char* warning;
    };
    // The cases are a day its month lacks, all zeros, 29 February in 2025, which is no leap year,
    // and a half-typed date, which the warning shows with the mask's blanks as underscores.
    const Case cases[] = {
        {"30022026", "30/02/2026", 1, "\"30/02/2026\" não é uma data válida. Por favor, verifique!"},
        {"00000000", "00/00/0000", 2, "\"00/00/0000\" no es una fecha válida. ¡Por favor, verifique!"},
        {"29022025", "29/02/2025", 3, "\"29/02/2025\" is not a valid date. Please check it!"},
        {"12", "12/__/____", 1, "\"12/__/____\" não é uma data válida. Por favor, verifique!"},
    };
    auto w = rwtest::shownWindow();
    w->Chk_Periodo->setChecked(true);
    w->ckbDataBase->setChecked(true);
    for (TDateEdit* campo : {w->edtDataBase, w->DT_Inicial, w->DT_Final}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(s(campo->objectName()) + " " + c.typed);
            // Set before the field is left, since the warning's text is chosen when it is shown.
            ui::setActiveLanguage(c.language);
            // A new script for each case, so that the count of one below covers this case alone.
            ui::MessageScript script;
            campo->setFocus();
            campo->clear();
            campo->setCursorPosition(0);
            QTest::keyClicks(campo, QString::fromLatin1(c.typed));
            QTest::keyClick(campo, Qt::Key_Tab);
            // Lets pending events run before the checks, so that a second warning raised while the
            // focus goes back would be counted as well.
            QApplication::processEvents();
            ASSERT_EQ(script.shown().size(), 1u);
            EXPECT_EQ(script.shown()[0].text, c.warning);
            EXPECT_EQ(script.shown()[0].icon, ui::MsgIcon::Warning);
            // Not emptied, and the user is back in the field.
            EXPECT_EQ(s(campo->displayText()), c.shown);
            EXPECT_TRUE(campo->hasFocus());
            EXPECT_FALSE(campo->Date());
        }
        // Without this the next field's setFocus() would leave this one with its wrong date still
        // in it, and the warning for it would be counted in the next field's first case.
        campo->clear();
    }
    // The language outlives the window, so the Portuguese texts are set again for the tests that
    // follow.
    ui::setActiveLanguage(1);
}

TEST(Panel, ADateThatDoesNotExistStopsTheRunWithItsWarningOnly)
{
    ui::MessageScript script;
    auto w = rwtest::shownWindow();
    int previews = 0;
    // Takes the place of the preview: the report is only counted, which shows whether the run got
    // as far as having one to show.
    w->MostraPrevia = [&](report::Report&) { ++previews; };
    w->Chk_Periodo->setChecked(true);
    // The final date is a valid one, so the initial date typed below is the only thing that can
    // stop the run.
    w->DT_Final->SetDate(db::makeDate(2026, 3, 31));
    w->DT_Inicial->setFocus();
    w->DT_Inicial->setCursorPosition(0);
    QTest::keyClicks(w->DT_Inicial, QStringLiteral("30022026"));
    // click() called from code does not move the focus by itself, unlike a user's mouse, so the
    // field still has it when the run begins.
    w->B_Visualiza->click();
    QApplication::processEvents();
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_NE(script.shown()[0].text.find("30/02/2026"), std::string::npos);
    EXPECT_EQ(previews, 0);
    EXPECT_TRUE(w->DT_Inicial->hasFocus());
    // Corrected, the next run goes through.
    script.clear();
    // The wrong date is selected so that the new digits replace it. 1 February 2026 lies before
    // the final 31 March, so the period is in order.
    w->DT_Inicial->selectAll();
    QTest::keyClicks(w->DT_Inicial, QStringLiteral("01022026"));
    w->B_Visualiza->click();
    QApplication::processEvents();
    EXPECT_EQ(previews, 1);
    for (const auto& m : script.shown()) ADD_FAILURE() << m.text;
}

// Text that comes in one piece raises no key press per character, so a filter on key presses alone
// would let it through. The results must equal those of typing.
TEST(Panel, CharacterFiltersTakePastedAndDroppedTextToo)
{
    ui::MessageScript script;
    auto w = rwtest::shownWindow();
    const QString text = QString::fromLatin1(typed);
    for (const Filtered& c : filteredFields(*w)) {
        SCOPED_TRACE(s(c.field->objectName()));
        // Pasted.
        c.field->setFocus();
        c.field->clear();
        testsupport::pasteText(c.field, text);
        EXPECT_EQ(s(c.field->text()), c.expected);
        // Dropped.
        c.field->clear();
        // The field was cleared first, so what it holds now comes from the drop alone; the return
        // value shows that the field accepted it.
        EXPECT_TRUE(testsupport::dropText(c.field, text));
        EXPECT_EQ(s(c.field->text()), c.expected);
    }
    // A code the program puts in a field is never touched.
    w->edLinha->setText(QStringLiteral("AB12"));
    EXPECT_EQ(s(w->edLinha->text()), "AB12");
}
