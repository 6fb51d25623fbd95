// The report window's filter searches: each button opens its dialog, the
// chosen code goes into the field and the field's validation runs at once.
#include "../report_window/fixture.h"
#include "fixture.h"

#include "search/C_PesquisaGlobal5.h"
#include "search/C_PesquisaGlobal5Report.h"
#include "search/C_PesquisaMultiplaSelecao5.h"
#include "ui/data_grid.h"
#include "ui/guard.h"
#include "ui/messages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using searchtest::digita;
using searchtest::quandoAberto;
using searchtest::tecla;

namespace {

// Each test gets its own two search dialogs and report window. The dialogs are published through
// the global pointers before the window is built, and the tests then script p5 or rep and click
// the window's buttons, expecting that same object to open. Exceptions that reach the
// application's handler are collected in erros.
class BuscasRelatorio : public ::testing::Test {
protected:
    void SetUp() override
    {
        rwtest::demo();
        p5 = std::make_unique<TF_PesquisaGlobal5>();
        rep = std::make_unique<TF_PesquisaGlobal5Report>();
        ::F_PesquisaGlobal5 = p5.get();
        ::F_PesquisaGlobal5Report = rep.get();
        w = rwtest::shownWindow();
    }
    void TearDown() override
    {
        // The window goes first, while the globals still point to live dialogs. The dialogs
        // themselves are freed later with the fixture's members, after the globals have been
        // cleared.
        w.reset();
        ::F_PesquisaGlobal5 = nullptr;
        ::F_PesquisaGlobal5Report = nullptr;
    }
    std::unique_ptr<TF_PesquisaGlobal5> p5;
    std::unique_ptr<TF_PesquisaGlobal5Report> rep;
    std::unique_ptr<TF_REstoqueFisicoValorizadoQuelmar> w;
    // Constructed with the fixture, so the handler is in place before SetUp creates the dialogs
    // and the window.
    searchtest::ErrosCapturados erros;
};

// Moves the grid to `row` and accepts with Enter.
void escolheLinha(TF_PesquisaGlobal5& d, int row)
{
    // The key presses need the grid focused. Counting starts from the grid's first row, so row 0
    // sends no Down and Enter accepts the first entry.
    d.DBGrid1->setFocus();
    for (int i = 0; i < row; ++i) tecla(d.DBGrid1, Qt::Key_Down);
    tecla(d.DBGrid1, Qt::Key_Return);
}

TEST_F(BuscasRelatorio, SingleChoiceSearchesSetTheCodeAndValidateIt)
{
    // The window starts on the current company (1); the contract list is
    // that company's, by name, after the two fixed rows.
    const std::string contrato = rwtest::scalar(
        "select id_ordem_venda from norva_ven.ordem_venda where codigo_empresa = 1 order by substr(descricao,1,55)");
    const std::string nomeContrato =
        rwtest::scalar("select descricao from norva_ven.ordem_venda where id_ordem_venda = " + contrato);
    // The lowest code is expected in row 1 of the product list, the row the product case picks.
    const std::string primeiroProduto = rwtest::scalar("select min(codigo_produto) from norva_ven.produto");
    const std::string nomePrimeiro =
        rwtest::scalar("select descricao from norva_ven.produto where codigo_produto = '" + primeiroProduto + "'");
    const std::string mix1 = rwtest::scalar("select descricao from norva_ven.produto_mix where id_produto_mix = 1");
    // One search: the button to click, the action inside the dialog, and the code and label text
    // expected in the window afterwards.
    struct Caso {
        const char* nome;
        QToolButton* botao;
        std::function<void()> escolha;
        QLineEdit* campo;
        std::string codigo;
        QLabel* rotulo;
        std::string descricao;
        int operador; // what the dialog pre-selected (0-based)
    };
    // Product before line and conservation type (their codes narrow its
    // list), contract before company (the company narrows it).
    const Caso casos[] = {
        {"product", w->SpeedButton1, [&] { escolheLinha(*p5, 1); }, w->EdtProduto, primeiroProduto, w->Label8,
         nomePrimeiro, 0},
        {"contract", w->b_Contrato, [&] { escolheLinha(*p5, 2); }, w->edContrato, contrato, w->lblContrato,
         nomeContrato, 0},
        {"company", w->btn_empresa,
         [&] {
             digita(p5->Word_Search, "ind");
             tecla(p5->Word_Search, Qt::Key_Return);
         },
         w->edt_empresa, "2", w->Label4, "Indústria de Carnes Paraná S.A.", 0},
        {"line", w->b_Linha,
         [&] {
             digita(p5->Word_Search, "sub");
             tecla(p5->Word_Search, Qt::Key_Return);
         },
         w->edLinha, "31", w->lblLinha, "Subprodutos", 0},
        {"chamber", w->b_Camara, [&] { escolheLinha(*p5, 1); }, w->edCamara, "-1", w->lblCamara, "<Sem Câmara>", 0},
        {"conservation", w->btnConservacao,
         [&] {
             digita(p5->Word_Search, "gelad");
             tecla(p5->Word_Search, Qt::Key_Return);
         },
         w->edtConservacao, "2", w->txtConservacao, "Congelado", 2},
        {"mix", w->btnMixProduto, [&] { escolheLinha(*p5, 0); }, w->edtMixProduto, "1", w->txtMixProduto, mix1, 0},
    };
    // The mix button depends on this check box. A click on a disabled button would open no dialog.
    QTest::mouseClick(w->ckbMixProduto, Qt::LeftButton);
    ASSERT_TRUE(w->btnMixProduto->isEnabled());
    // All cases run on one window, so choices made by earlier cases stay in force for later ones.
    // That is why the order of the table matters.
    for (const Caso& c : casos) {
        // -1 matches no expected operator, so a dialog that never opened fails the check below
        // instead of passing unnoticed.
        int operador = -1;
        QString coluna;
        // Must be armed before the click: the click does not return until the modal dialog has
        // closed, and the lambda runs inside that dialog's loop.
        quandoAberto(p5.get(), [&] {
            // The preselection is read before escolha(), which changes the dialog's state and
            // closes it.
            operador = p5->ComboBox2->currentIndex();
            coluna = p5->ComboBox1->currentText();
            c.escolha();
        });
        QTest::mouseClick(c.botao, Qt::LeftButton);
        EXPECT_EQ(c.campo->text().toStdString(), c.codigo) << c.nome;
        EXPECT_EQ(c.rotulo->text().toStdString(), c.descricao) << c.nome;
        EXPECT_EQ(operador, c.operador) << c.nome;
        EXPECT_EQ(coluna, p5->ComboBox1->itemText(1)) << c.nome << ": search in the second column";
    }
    // The company's leave handling ran: its default warehouse came with it.
    EXPECT_EQ(w->Edt_Almoxarifado->text(), QStringLiteral("10"));
    EXPECT_EQ(w->lbl_AlmoxarifadoDescricao->text(), QStringLiteral("Depósito Maringá"));
    EXPECT_TRUE(erros.mensagens.empty()) << (erros.mensagens.empty() ? "" : erros.mensagens[0]);
}

TEST_F(BuscasRelatorio, CancelChangesNothingAndF3OpensTheSearch)
{
    const QString antes = w->edLinha->text();
    const QString rotulo = w->lblLinha->text();
    // Without this flag the test would also pass if F3 opened nothing, since the field would be
    // unchanged then too.
    bool aberto = false;
    quandoAberto(p5.get(), [&] {
        aberto = true;
        tecla(p5->Word_Search, Qt::Key_Escape);
    });
    w->edLinha->setFocus();
    tecla(w->edLinha, Qt::Key_F3);
    EXPECT_TRUE(aberto);
    EXPECT_EQ(w->edLinha->text(), antes);
    EXPECT_EQ(w->lblLinha->text(), rotulo);
}

TEST_F(BuscasRelatorio, WarehouseSearch)
{
    // Company 3's default warehouse belongs to company 1: its warning box.
    ui::MessageScript caixas;
    // A company with one active warehouse: accepted at once.
    rwtest::typeAndLeave(w->edt_empresa, "3");
    // Resetting the field by code makes sure that the 20 checked below comes from the search and
    // not from leaving the company field.
    w->Edt_Almoxarifado->setText("0");
    // No quandoAberto here: with a single active warehouse the search ends by itself. If it waited
    // for the user, nothing in the test would close it.
    QTest::mouseClick(w->b_almoxarifado, Qt::LeftButton);
    EXPECT_EQ(w->Edt_Almoxarifado->text(), QStringLiteral("20"));
    EXPECT_EQ(w->lbl_AlmoxarifadoDescricao->text(), QStringLiteral("Depósito Chapecó"));
    // Company 1: the list waits; a chosen row sets the field.
    rwtest::typeAndLeave(w->edt_empresa, "1");
    // rep is reused between searches, so its search word is emptied to keep it from narrowing the
    // list.
    rep->Word_Search->clear();
    std::vector<std::string> linhas;
    quandoAberto(rep.get(), [&] {
        // The codes in column 1 are collected before a row is accepted, because accepting closes
        // the dialog.
        for (int r = 0; r < rep->cxGrid1->model()->rowCount(); ++r)
            linhas.push_back(rep->cxGrid1->model()->index(r, 1).data().toString().toStdString());
        rep->cxGrid1->setFocus();
        // Two Downs from the first row reach the third, which holds code 4 in the list 1, 2, 4.
        tecla(rep->cxGrid1, Qt::Key_Down);
        tecla(rep->cxGrid1, Qt::Key_Down);
        tecla(rep->cxGrid1, Qt::Key_Return);
    });
    QTest::mouseClick(w->b_almoxarifado, Qt::LeftButton);
    EXPECT_EQ(linhas, (std::vector<std::string>{"1", "2", "4"})) << "active warehouses first";
    EXPECT_EQ(w->Edt_Almoxarifado->text(), QStringLiteral("4"));
    EXPECT_EQ(w->lbl_AlmoxarifadoDescricao->text(), QStringLiteral("Túnel de Congelamento"));
    // Cancel: "0" and "<Todos>".
    quandoAberto(rep.get(), [&] { tecla(rep->Word_Search, Qt::Key_Escape); });
    QTest::mouseClick(w->b_almoxarifado, Qt::LeftButton);
    // Cancelling here resets the field from 4 to 0, unlike the line search, where cancelling
    // leaves code and label as they were.
    EXPECT_EQ(w->Edt_Almoxarifado->text(), QStringLiteral("0"));
    EXPECT_EQ(w->lbl_AlmoxarifadoDescricao->text(), QStringLiteral("<Todos>"));
    EXPECT_TRUE(erros.mensagens.empty()) << (erros.mensagens.empty() ? "" : erros.mensagens[0]);
}

TEST_F(BuscasRelatorio, MovementKindsAppendToTheMemo)
{
    ASSERT_TRUE(w->btnEspecieMovimento->isEnabled());
    // Text already in the memo must survive, as the search appends below it.
    w->edtEspecieMovimento->setPlainText("XYZ");
    // The second round repeats the same choice to show that kinds already in the memo are added
    // again, not filtered out.
    for (int vez = 0; vez < 2; ++vez) {
        // The dialog of each use is new and released afterwards.
        QTimer::singleShot(0, [&] {
            // The click creates the dialog, so its pointer can be read only from inside the modal
            // loop. The outer zero timer fetches it there, and quandoAberto then waits until it is
            // visible.
            TF_PesquisaMultiplaSelecao5* d = ::F_PesquisaMultiplaSelecao5;
            // A failed ASSERT leaves just this lambda, not the test, but it does keep a null
            // pointer from being used below.
            ASSERT_NE(d, nullptr);
            quandoAberto(d, [d] {
                d->DBGrid1->setFocus();
                // Item views take mouse events on their viewport, and visualRect() is in viewport
                // coordinates. The plain click selects row 2 alone; the Ctrl click then adds row 0
                // without dropping it.
                QTest::mouseClick(d->DBGrid1->viewport(), Qt::LeftButton, {},
                                  d->DBGrid1->visualRect(d->DBGrid1->model()->index(2, 0)).center());
                QTest::mouseClick(d->DBGrid1->viewport(), Qt::LeftButton, Qt::ControlModifier,
                                  d->DBGrid1->visualRect(d->DBGrid1->model()->index(0, 0)).center());
                tecla(d->DBGrid1, Qt::Key_Return);
            });
        });
        QTest::mouseClick(w->btnEspecieMovimento, Qt::LeftButton);
        EXPECT_EQ(::F_PesquisaMultiplaSelecao5, nullptr);
    }
    // XYZ followed by one AJE, PRD pair per round, one kind per line.
    EXPECT_EQ(w->edtEspecieMovimento->toPlainText(), QStringLiteral("XYZ\nAJE\nPRD\nAJE\nPRD"));
    // Cancel adds nothing.
    QTimer::singleShot(0, [&] {
        TF_PesquisaMultiplaSelecao5* d = ::F_PesquisaMultiplaSelecao5;
        ASSERT_NE(d, nullptr);
        quandoAberto(d, [d] { tecla(d->DBGrid1, Qt::Key_Escape); });
    });
    // This dialog is closed with Escape, so the memo must equal the text checked just before and
    // the global must be null again.
    QTest::mouseClick(w->btnEspecieMovimento, Qt::LeftButton);
    EXPECT_EQ(w->edtEspecieMovimento->toPlainText(), QStringLiteral("XYZ\nAJE\nPRD\nAJE\nPRD"));
    EXPECT_EQ(::F_PesquisaMultiplaSelecao5, nullptr);
}

} // namespace
