// Leave validations of the code fields: the names they show, their
// messages, titles and where the focus goes.
#include "fixture.h"

#include "ui/guard.h"
#include "ui/messages.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using rwtest::Recorder;
using rwtest::scalar;

namespace {

std::string s(const QString& q) { return q.toStdString(); }

} // namespace

TEST(Leave, CompanyShowsItsNameAndLoadsItsDefaultWarehouse)
{
    ui::MessageScript script;
    auto w = rwtest::shownWindow();
    // Leaving the company field does two things: it shows the company's name and replaces the
    // warehouse by the default that norva_ven.parametros holds for that company.
    rwtest::typeAndLeave(w->edt_empresa, "2");
    EXPECT_EQ(s(w->Label4->text()), scalar("select razao_social from norva_fis.empresa where codigo_empresa = 2"));
    const std::string padrao2 = scalar("select almoxarifado_padrao from norva_ven.parametros where codigo_empresa = 2");
    EXPECT_EQ(s(w->Edt_Almoxarifado->text()), padrao2);
    EXPECT_EQ(s(w->lbl_AlmoxarifadoDescricao->text()),
              scalar("select nome from norva_mat.almoxarifado where codigo_almoxarifado = " + padrao2));

    // Another warehouse typed afterwards stays until the company changes.
    const std::string outro = scalar(
        "select max(codigo_almoxarifado) from norva_mat.almoxarifado where codigo_empresa = 2 and codigo_almoxarifado <> " +
        padrao2);
    // The demo data must hold a second warehouse for company 2; without one there would be no code
    // to type and the next checks would prove nothing.
    ASSERT_FALSE(outro.empty());
    rwtest::typeAndLeave(w->Edt_Almoxarifado, outro);
    EXPECT_EQ(s(w->Edt_Almoxarifado->text()), outro);
    // Leaves a field other than the company, to show that the default warehouse is not loaded
    // again by that.
    rwtest::typeAndLeave(w->edLinha, "0");
    EXPECT_EQ(s(w->Edt_Almoxarifado->text()), outro);

    // Empty or 0: every company; the warehouse becomes the session company's default.
    rwtest::typeAndLeave(w->edt_empresa, "");
    EXPECT_EQ(s(w->edt_empresa->text()), "0");
    EXPECT_EQ(s(w->Label4->text()), "<Todas>");
    // Company 1 is the session's company, whose default applies when the field says 0.
    EXPECT_EQ(s(w->Edt_Almoxarifado->text()),
              scalar("select almoxarifado_padrao from norva_ven.parametros where codigo_empresa = 1"));

    // A company without a row: no message, an empty name.
    rwtest::typeAndLeave(w->edt_empresa, "77");
    EXPECT_EQ(s(w->Label4->text()), "");
    // Company 77 has no default warehouse to load either, so the field falls to 0, every
    // warehouse.
    EXPECT_EQ(s(w->Edt_Almoxarifado->text()), "0");
    EXPECT_EQ(s(w->lbl_AlmoxarifadoDescricao->text()), "<Todos>");
    EXPECT_TRUE(script.shown().empty());
}

TEST(Leave, WarehouseOfAnotherCompanyIsNotFound)
{
    ui::MessageScript script;
    auto w = rwtest::shownWindow();
    const std::string outro =
        scalar("select min(codigo_almoxarifado) from norva_mat.almoxarifado where codigo_empresa <> 1");
    rwtest::typeAndLeave(w->Edt_Almoxarifado, outro);
    // An ASSERT because the lines below read the first message, which has to exist.
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].text, "Almoxarifado não localizado!");
    EXPECT_EQ(script.shown()[0].title, "..:: Atenção ::..");
    EXPECT_EQ(script.shown()[0].icon, ui::MsgIcon::Warning);
    EXPECT_EQ(script.shown()[0].buttons, ui::BtnOk);
    EXPECT_EQ(QApplication::focusWidget(), w->Edt_Almoxarifado); // focus back in the field
    EXPECT_EQ(s(w->Edt_Almoxarifado->text()), outro); // the code stays
    // The refused code stays to be corrected, but its name is emptied so that no other warehouse's
    // name stands beside it.
    EXPECT_EQ(s(w->lbl_AlmoxarifadoDescricao->text()), "");
    // Trying to leave again warns again and keeps the focus in the field.
    script.clear();
    // Moving the focus runs the validation again, and the validation takes the focus back. Exactly
    // one more message is expected: the way back must not set off another.
    w->edLinha->setFocus();
    EXPECT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(QApplication::focusWidget(), w->Edt_Almoxarifado);
    // With company 0 every company's warehouses are valid.
    rwtest::typeAndLeave(w->Edt_Almoxarifado, "0");
    // The refused code held the focus in its field, so a valid 0 was typed first to get out of it.
    // Clearing here leaves only the messages of the steps with company 0 to be counted.
    script.clear();
    rwtest::typeAndLeave(w->edt_empresa, "0");
    rwtest::typeAndLeave(w->Edt_Almoxarifado, "0");
    rwtest::typeAndLeave(w->Edt_Almoxarifado, outro);
    EXPECT_TRUE(script.shown().empty());
    EXPECT_EQ(s(w->lbl_AlmoxarifadoDescricao->text()),
              scalar("select nome from norva_mat.almoxarifado where codigo_almoxarifado = " + outro));
    // Empty: 0, every warehouse.
    rwtest::typeAndLeave(w->Edt_Almoxarifado, "");
    EXPECT_EQ(s(w->Edt_Almoxarifado->text()), "0");
    EXPECT_EQ(s(w->lbl_AlmoxarifadoDescricao->text()), "<Todos>");
}

TEST(Leave, CodeFieldsShowTheirNames)
{
    ui::MessageScript script;
    auto w = rwtest::shownWindow();
    const std::string linha = scalar("select min(codigo_linha) from norva_ven.linha");
    const std::string camara = scalar("select min(codigo_camara) from norva_mat.camara");
    const std::string contrato = scalar("select min(id_ordem_venda) from norva_ven.ordem_venda");
    // One visit to a field: what is typed, the code the field shows after it is left, and the name
    // beside it.
    struct Case {
        QLineEdit* field;
        QLabel* label;
        std::string typed;
        std::string text;
        std::string name;
    };
    // An empty entry or a lone "-" in the chamber and contract fields ends as 0. An unknown code
    // such as 9999 stays with an empty name and no message, unlike the warehouse, product and mix
    // fields, which warn. The cases share one window and run in this order.
    const Case cases[] = {
        {w->edLinha, w->lblLinha, linha, linha,
         scalar("select descricao from norva_ven.linha where codigo_linha = '" + linha + "'")},
        {w->edLinha, w->lblLinha, "9999", "9999", ""},
        {w->edLinha, w->lblLinha, "", "0", "<Todas>"},
        {w->edCamara, w->lblCamara, camara, camara,
         scalar("select descricao from norva_mat.camara where codigo_camara = " + camara)},
        {w->edCamara, w->lblCamara, "-1", "-1", "<Sem Câmara>"},
        {w->edCamara, w->lblCamara, "-", "0", "<Todas>"},
        {w->edCamara, w->lblCamara, "", "0", "<Todas>"},
        {w->edCamara, w->lblCamara, "98765", "98765", ""},
        {w->edContrato, w->lblContrato, contrato, contrato,
         scalar("select descricao from norva_ven.ordem_venda where id_ordem_venda = " + contrato)},
        {w->edContrato, w->lblContrato, "-1", "-1", " <Sem Contrato>"},
        {w->edContrato, w->lblContrato, "-", "0", "<Todos>"},
        {w->edContrato, w->lblContrato, "0", "0", "<Todos>"},
        {w->edtConservacao, w->txtConservacao, "2", "2",
         scalar("select descricao from norva_ven.tipo_conservacao where id_tipo_conservacao = 2")},
        {w->edtConservacao, w->txtConservacao, "", "0", "<Todos>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(s(c.field->objectName()) + " '" + c.typed + "'");
        // Only the two unknown codes may expect an empty name. Anywhere else it would mean that
        // the query found nothing, and an empty label would then match it by accident.
        ASSERT_FALSE(c.name.empty() && c.text != "9999" && c.text != "98765");
        rwtest::typeAndLeave(c.field, c.typed);
        EXPECT_EQ(s(c.field->text()), c.text);
        EXPECT_EQ(s(c.label->text()), c.name);
    }
    EXPECT_TRUE(script.shown().empty());
}

TEST(Leave, CodesThatAreNotNumbersReachTheErrorWindow)
{
    ui::MessageScript script;
    Recorder rec;
    auto w = rwtest::shownWindow();
    // Letters cannot be typed into the filtered fields; pasted text can.
    struct Case {
        QLineEdit* field;
        const char* text;
    };
    // The conservation field takes no negative code: the "-" that ends as 0 in the chamber field
    // raises an error here.
    const Case cases[] = {{w->edCamara, "1-"}, {w->edtConservacao, "-"}, {w->edt_empresa, "x"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Emptied for each case, so that the count of one below belongs to this field alone.
        rec.seen.clear();
        c.field->setFocus();
        // setText puts the text in without key presses, which is why typeAndLeave is not used
        // here.
        c.field->setText(QString::fromLatin1(c.text));
        QTest::keyClick(c.field, Qt::Key_Tab);
        EXPECT_EQ(rec.seen.size(), 1u);
    }
}

TEST(Leave, ProductMustBelongToTheLineAndConservationType)
{
    ui::MessageScript script;
    auto w = rwtest::shownWindow();
    // The line is reached through a product, so it is sure to have at least one to type below.
    const std::string linha = scalar("select codigo_linha from norva_ven.linha where sequencial_linha = "
                                     "(select min(sequencial_linha) from norva_ven.produto)");
    const std::string daLinha = scalar("select min(codigo_produto) from norva_ven.produto p, norva_ven.linha l "
                                       "where p.sequencial_linha = l.sequencial_linha and l.codigo_linha = '" +
                                       linha + "'");
    // The opposite choice: a product that exists but belongs to some other line, so a refusal can
    // only come from the line filter.
    const std::string deOutra = scalar("select min(codigo_produto) from norva_ven.produto p, norva_ven.linha l "
                                       "where p.sequencial_linha = l.sequencial_linha and l.codigo_linha <> '" +
                                       linha + "'");
    // Line 0: any line.
    rwtest::typeAndLeave(w->EdtProduto, deOutra);
    EXPECT_EQ(s(w->Label8->text()),
              scalar("select descricao from norva_ven.produto where codigo_produto = '" + deOutra + "'"));
    // The product of the other line is still in its field when the line changes, and no message is
    // expected: the product is checked when its own field is left.
    rwtest::typeAndLeave(w->edLinha, linha);
    rwtest::typeAndLeave(w->EdtProduto, daLinha);
    EXPECT_EQ(s(w->Label8->text()),
              scalar("select descricao from norva_ven.produto where codigo_produto = '" + daLinha + "'"));
    EXPECT_TRUE(script.shown().empty());
    // A product of another line is refused.
    rwtest::typeAndLeave(w->EdtProduto, deOutra);
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].text, "Produto não encontrado para esta linha ou não cadastrado no sistema!");
    EXPECT_EQ(script.shown()[0].icon, ui::MsgIcon::Warning);
    EXPECT_EQ(script.shown()[0].buttons, ui::BtnOk);
    // A refused product is replaced by 0, every product, whereas a refused warehouse code stays in
    // its field.
    EXPECT_EQ(s(w->EdtProduto->text()), "0");
    EXPECT_EQ(s(w->Label8->text()), "<Todos>");
    EXPECT_EQ(QApplication::focusWidget(), w->EdtProduto);
    // Of the right line but another conservation type: refused too.
    script.clear();
    const std::string conserv =
        scalar("select id_tipo_conservacao from norva_ven.produto where codigo_produto = '" + daLinha + "'");
    // Picks a type that is surely not the product's: type 1 gives "2", and type 2 or higher gives
    // "1". The line still matches, so the type alone causes the refusal.
    rwtest::typeAndLeave(w->edtConservacao, conserv == "1" ? "2" : "1");
    rwtest::typeAndLeave(w->EdtProduto, daLinha);
    EXPECT_EQ(script.shown().size(), 1u);
    rwtest::typeAndLeave(w->EdtProduto, "");
    EXPECT_EQ(s(w->EdtProduto->text()), "0");
    EXPECT_EQ(s(w->Label8->text()), "<Todos>");
}

TEST(Leave, MixIsCheckedOnlyWithItsBox)
{
    ui::MessageScript script;
    auto w = rwtest::shownWindow();
    const std::string mix = scalar("select min(id_produto_mix) from norva_ven.produto_mix");
    // Box unchecked: F3's code stays unvalidated.
    w->edtMixProduto->setText("999");
    w->edtMixProduto->setFocus();
    QTest::keyClick(w->edtMixProduto, Qt::Key_Tab);
    EXPECT_TRUE(script.shown().empty());
    EXPECT_EQ(s(w->edtMixProduto->text()), "999");
    // The 999 is still in the field at this point. Checking the box must not validate it, or the
    // count of one message further down would be two.
    w->ckbMixProduto->setChecked(true);
    rwtest::typeAndLeave(w->edtMixProduto, mix);
    EXPECT_EQ(s(w->txtMixProduto->text()),
              scalar("select descricao from norva_ven.produto_mix where id_produto_mix = " + mix));
    rwtest::typeAndLeave(w->edtMixProduto, "999");
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].text, "Mix de Produto não encontrado ou não cadastrado no sistema!");
    // A refused mix leaves the field empty, neither keeping the code as the warehouse does nor
    // falling to 0 as the product does.
    EXPECT_EQ(s(w->edtMixProduto->text()), "");
    EXPECT_EQ(s(w->txtMixProduto->text()), "");
}

TEST(Leave, GuardRunsTheFieldsValidationBeforeTheRun)
{
    ui::MessageScript script;
    auto w = rwtest::shownWindow();
    int previews = 0;
    std::string lineNameAtRun;
    // The label is read while the preview is handed over, so the name must have been loaded before
    // that; reading it after the click would not show the order.
    w->MostraPrevia = [&](report::Report&) {
        ++previews;
        lineNameAtRun = s(w->lblLinha->text());
    };
    const std::string linha = scalar("select min(codigo_linha) from norva_ven.linha");
    // Types the code without Tab, so the field's leave handling has not run yet.
    w->edLinha->setFocus();
    w->edLinha->selectAll();
    QTest::keyClicks(w->edLinha, QString::fromStdString(linha));
    // click() called from code does not move the focus by itself, so the name appears only if the
    // click's own handling validates the field that has the focus.
    w->B_Visualiza->click(); // still in the field
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(lineNameAtRun, scalar("select descricao from norva_ven.linha where codigo_linha = '" + linha + "'"));
    // A field whose leave handling fails stops the click before the run.
    Recorder rec;
    w->edCamara->setFocus();
    // "1-" is not a number, so the chamber's leave handling raises an error as soon as the click
    // runs it.
    w->edCamara->setText("1-");
    w->B_Visualiza->click();
    // Still the one preview of the first click: the failed validation kept the second run from
    // starting.
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(rec.seen.size(), 1u);
    // A window left marked as running would turn away the clicks that follow.
    EXPECT_FALSE(w->isRunning());
}
