/*
 * Feeds made-up exceptions to the error window's Translate and checks which of two paths runs. An
 * ordinary message is turned into ERP wording and shown in F_Erro, while a text containing
 * CTB_ONLINE in capitals runs the accounting blocks and lists the inconsistencies. Scripts answer
 * the modal windows and record what was shown, and the effects are read back from the database.
 * That database is shared by the tests, so SetUp first resets the rows they depend on. Later cases
 * make a logon fail and follow its error text, which must carry no password.
 */
#include "fixture.h"

#include "db/db.h"
#include "kit/DBGrid.h"
#include "kit/U_Erro.h"
#include "kit/U_ProcessarContabilizacaoInconsistencia.h"
#include "ui/application.h"
#include "ui/guard.h"
#include "ui/messages.h"
#include "ui/modal.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

const char* const kDuasLinhas = "ORA-01555"; // a wording of two lines, set up below

class ErroTest : public ::testing::Test {
protected:
    // Deletes the wording row before inserting it, so that repeating the setup for each test
    // leaves one row for the code.
    void SetUp() override
    {
        kittest::demo();
        kittest::exec("delete from NORVA.MENSAGEM_ERRO where CODIGO_ERRO = 'ORA-01555'");
        // The wording is stored with CR LF between its lines; the tests then follow that break
        // into the memo and into the clipboard.
        kittest::exec("insert into NORVA.MENSAGEM_ERRO (CODIGO_ERRO, MENSAGEM) values ('ORA-01555', "
                      "'Consulta muito longa.' || chr(13) || chr(10) || 'Tente de novo mais tarde.')");
        // An inconsistency can sit in the pending rows of the package or in the recorded table.
        // Both are emptied because the tests compare exact counts in each.
        kittest::exec("BEGIN NORVA_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia; "
                      "DELETE NORVA_FIS.INCONSISTENCIA_CONTABILIZACAO; END;");
    }
    // Lets deferred work such as the release of a list form finish before the next test starts.
    void TearDown() override { ui::Application::instance().processMessages(); }

    // Adds one pending row through the package. The recorded table does not change until
    // grava_inconsistencia runs, which is why tests can tell the two steps apart by counting.
    static void registra(const std::string& especie, const std::string& descricao)
    {
        db::Query q("Data_Base");
        q.setSqlText("BEGIN NORVA_FIS.PKG_INCONSISTENCIA_CONTABIL.registra_inconsistencia"
                     "(1, sysdate, 77, :especie, 'NF 123', :descricao); END;");
        q.paramByName("especie").setAsString(especie);
        q.paramByName("descricao").setAsString(descricao);
        q.execSql();
    }
};

TEST_F(ErroTest, TranslationPathShowsTheErpWordingAndCopiesBothMessages)
{
    TF_Erro erro;
    ui::ModalScript script;
    std::string memoWhileShown;
    // The memo is read inside the callback, while the window is up, so the check covers what the
    // user would see and not what is left afterwards.
    script.onShow = [&](QDialog& d) {
        memoWhileShown = static_cast<TF_Erro&>(d).Memo1->toPlainText().toStdString();
        return int(QDialog::Accepted);
    };
    // The message is "ORA-01555: snapshot too old" while the table row holds only "ORA-01555", so
    // the code has to be picked out of the longer text.
    const std::string tecnica = std::string(kDuasLinhas) + ": snapshot too old";
    erro.Translate(nullptr, std::runtime_error(tecnica));
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].objectName, "F_Erro");
    // The stored CR LF comes back as a single "\n", the line separator of toPlainText.
    EXPECT_EQ(memoWhileShown, "Consulta muito longa.\nTente de novo mais tarde.");
    EXPECT_EQ(erro.mensagemTecnica(), tecnica);

    erro.Copiarinformaestcnicas1Click();
    // For the clipboard each line break becomes CR LF again, and two blank lines separate the
    // shown wording from the technical part.
    const std::string expected = "****** Mensagem Exibida ******\r\n"
                                 "Consulta muito longa.\r\n"
                                 "Tente de novo mais tarde.\r\n"
                                 "\r\n"
                                 "\r\n"
                                 "****** Mensagem Técnica ******\r\n" +
        tecnica + "\r\n";
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), expected);
    EXPECT_EQ(erro.clipboardText(), expected);
}

// One window object serves both errors, so anything kept from the first would turn up in the
// second text or in the copy.
TEST_F(ErroTest, TwoErrorsInARowReplaceTextAndTechnicalMessage)
{
    TF_Erro erro;
    ui::ModalScript script;
    script.onShow = [](QDialog&) { return int(QDialog::Accepted); };
    erro.Translate(nullptr, std::runtime_error(std::string(kDuasLinhas) + ": primeiro"));
    // This code has no wording row set up here. The user sees only the text after "ORA-20001: ",
    // without the ORA-06512 line, while the technical message keeps both lines.
    erro.Translate(nullptr, std::runtime_error("ORA-20001: Produto bloqueado para venda\nORA-06512: at line 3"));
    EXPECT_EQ(script.shown().size(), 2u);
    EXPECT_EQ(erro.Memo1->toPlainText().toStdString(), "Produto bloqueado para venda");
    EXPECT_EQ(erro.mensagemTecnica(), "ORA-20001: Produto bloqueado para venda\nORA-06512: at line 3");
    erro.Copiarinformaestcnicas1Click();
    const std::string clip = QGuiApplication::clipboard()->text().toStdString();
    EXPECT_EQ(clip.find("primeiro"), std::string::npos);
    EXPECT_EQ(clip.find("Consulta muito longa"), std::string::npos);
    // The first CR LF ends the wording's own line and the other two are the blank lines before the
    // technical heading.
    EXPECT_NE(clip.find("Produto bloqueado para venda\r\n\r\n\r\n****** Mensagem Técnica ******"), std::string::npos);
}

// The marker is matched with its case: "ctb_online" is an ordinary message, and having no ORA code
// it is shown unchanged.
TEST_F(ErroTest, MarkerInSmallLettersTakesTheTranslationPath)
{
    TF_Erro erro;
    ui::ModalScript script;
    script.onShow = [](QDialog&) { return int(QDialog::Accepted); };
    registra("VENDA", "Conta contábil inexistente");
    erro.Translate(nullptr, std::runtime_error("ctb_online: falha"));
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].objectName, "F_Erro");
    EXPECT_EQ(erro.Memo1->toPlainText().toStdString(), "ctb_online: falha");
    // The accounting blocks did not run: the pending row is still unrecorded.
    EXPECT_EQ(kittest::count("NORVA_FIS.INCONSISTENCIA_CONTABILIZACAO"), 0);
    EXPECT_EQ(kittest::scalar("select count(*) from NORVA_FIS.INCONSISTENCIA_PENDENTE where GRAVADO = 0"), "1");
}

TEST_F(ErroTest, AccountingPathWithAnEmptyListShowsNothingYetRunsBothBlocks)
{
    TF_Erro erro;
    ui::ModalScript modal;
    ui::MessageScript messages;
    // A pending row recorded earlier: grava finds nothing new, zera clears it.
    registra("X", "antiga");
    // Marks the row as recorded. Deleting the recorded table next leaves a pending row that a
    // second grava will not copy again, so Translate meets an empty list although one row is still
    // pending.
    kittest::exec("BEGIN NORVA_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia; END;");
    kittest::exec("DELETE NORVA_FIS.INCONSISTENCIA_CONTABILIZACAO");
    ASSERT_EQ(kittest::count("NORVA_FIS.INCONSISTENCIA_PENDENTE"), 1);

    // The marker stands in the middle of the text, so it must be found anywhere and not just at
    // the start.
    erro.Translate(nullptr, std::runtime_error("ORA-20100: CTB_ONLINE - lote 55 sem conta"));
    EXPECT_TRUE(modal.shown().empty());
    EXPECT_TRUE(messages.shown().empty());
    EXPECT_EQ(kittest::count("NORVA_FIS.INCONSISTENCIA_PENDENTE"), 0); // zera ran
    EXPECT_EQ(kittest::count("NORVA_FIS.INCONSISTENCIA_CONTABILIZACAO"), 0);
    // The accounting path leaves the technical message untouched; it is still empty from
    // construction.
    EXPECT_TRUE(erro.mensagemTecnica().empty());
}

TEST_F(ErroTest, AccountingPathListsTheInconsistenciesThenClearsThem)
{
    TF_Erro erro;
    ui::ModalScript modal;
    // Longer than the grid is expected to show: of these 300 characters, 250 must appear.
    const std::string longa(300, 'x');
    registra("VENDA", "Conta contábil inexistente");
    registra("COMPRA", longa);
    // Starts at -1 so that a callback that never ran cannot be mistaken for an empty list.
    int rowsShown = -1;
    std::string descricaoGrid;
    std::string footer;
    // Everything about the list is read here because the form and its rows are gone or cleared
    // after Translate returns.
    modal.onShow = [&](QDialog& d) {
        auto& f = dynamic_cast<TF_ProcessarContabilizacaoInconsistencia&>(d);
        rowsShown = f.cxGrid1->rowCount();
        // The row is looked up by its kind in column 3, so the test does not depend on the order
        // of the list; column 5 holds the description.
        for (int r = 0; r < f.cxGrid1->rowCount(); ++r)
            if (f.cxGrid1->cellText(r, 3) == "COMPRA") descricaoGrid = f.cxGrid1->cellText(r, 5);
        footer = f.cxGrid1Footer->text().toStdString();
        // grava ran before the list was read; zera has not run yet
        EXPECT_EQ(kittest::count("NORVA_FIS.INCONSISTENCIA_CONTABILIZACAO"), 2);
        return int(QDialog::Accepted);
    };
    erro.Translate(nullptr, std::runtime_error("CTB_ONLINE"));
    ASSERT_EQ(modal.shown().size(), 1u);
    EXPECT_EQ(modal.shown()[0].title, "Inconsistências Contábeis");
    EXPECT_EQ(rowsShown, 2);
    EXPECT_EQ(descricaoGrid, std::string(250, 'x'));
    EXPECT_EQ(footer, "Total:2");
    EXPECT_EQ(kittest::count("NORVA_FIS.INCONSISTENCIA_CONTABILIZACAO"), 0);
    EXPECT_EQ(kittest::count("NORVA_FIS.INCONSISTENCIA_PENDENTE"), 0);
    // The list form is released once pending messages are processed.
    ui::Application::instance().processMessages();
    // The form hangs under the application's owner widget, so finding no child of its type there
    // shows that it was destroyed and not merely hidden.
    EXPECT_TRUE(
        ui::Application::instance().ownerWidget()->findChildren<TF_ProcessarContabilizacaoInconsistencia*>().isEmpty());
}

// Clearing must happen even when showing the list throws; otherwise the old rows would turn up
// again with the next accounting error.
TEST_F(ErroTest, FailingListStillClearsAndThenPropagates)
{
    TF_Erro erro;
    ui::ModalScript modal;
    registra("VENDA", "falha");
    // The explicit return type is needed because the body only throws, and a lambda without it
    // would be deduced as void.
    modal.onShow = [](QDialog&) -> int { throw std::runtime_error("falha ao mostrar"); };
    // The inner catch checks that the original message survives, then rethrows so that
    // EXPECT_THROW still sees the exception.
    EXPECT_THROW(
        {
            try {
                erro.Translate(nullptr, std::runtime_error("CTB_ONLINE"));
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "falha ao mostrar");
                throw;
            }
        },
        std::runtime_error);
    EXPECT_EQ(kittest::count("NORVA_FIS.INCONSISTENCIA_CONTABILIZACAO"), 0);
    EXPECT_EQ(kittest::count("NORVA_FIS.INCONSISTENCIA_PENDENTE"), 0);
}

// Swaps Data_Base over to a connection of its own with the given parameters
// for the length of a scope.
struct DetachedDataBase {
    // Closes the database before touching its handle or parameters. Dropping the shared handle
    // makes the next open log on with the new parameters, and the old ones are saved before they
    // are overwritten.
    explicit DetachedDataBase(const db::ParamList& p)
    {
        auto& d = *kittest::demo().database;
        d.close();
        d.setHandle(db::kNoHandle);
        saved = d.params();
        d.setParams(p);
    }
    // Ends the private connection first, then puts back the parameters and the shared handle, also
    // when the scope is left by an exception. Later tests depend on this.
    ~DetachedDataBase()
    {
        auto& d = *kittest::demo().database;
        d.close();
        d.setParams(saved);
        d.setHandle(kittest::demo().handle);
    }
    db::ParamList saved;
};

TEST_F(ErroTest, FailingTranslationQueryPropagatesAndNothingIsShownNorLeaked)
{
    TF_Erro erro;
    erro.installAsExceptionHandler();
    ui::ModalScript modal;
    ui::MessageScript messages;
    const auto& demo = kittest::demo();
    // Contains the real password as its tail, so a search for the real one also catches a leak of
    // the wrong one.
    const std::string wrong = "Wrong" + demo.password;
    {
        db::ParamList p;
        p.setValue("SERVER NAME", demo.path);
        p.setValue("USER NAME", demo.user);
        p.setValue("PASSWORD", wrong);
        p.setValue("ROLE PASSWORD", demo.rolePassword);
        DetachedDataBase swap(p);
        std::string what;
        try {
            // Looking up the wording needs a query, and opening it now fails at logon. Translate
            // must pass that failure on instead of showing a window.
            erro.Translate(nullptr, std::runtime_error("ORA-00942: table or view does not exist"));
        } catch (const std::exception& e) {
            what = e.what();
        }
        // Shows that something was thrown; without it the searches below would pass on an empty
        // string.
        EXPECT_FALSE(what.empty());
        EXPECT_EQ(what.find(wrong), std::string::npos);
        EXPECT_EQ(what.find(demo.password), std::string::npos);
        EXPECT_EQ(what.find(demo.rolePassword), std::string::npos);
        EXPECT_TRUE(modal.shown().empty());

        // Through the guard: the handler fails, the default box shows the
        // failure, without any secret.
        ui::guarded([] { throw std::runtime_error("ORA-00942: table or view does not exist"); });
        ASSERT_EQ(messages.shown().size(), 1u);
        EXPECT_EQ(messages.shown()[0].text.find(wrong), std::string::npos);
        EXPECT_EQ(messages.shown()[0].text.find(demo.password), std::string::npos);
    }
    EXPECT_TRUE(modal.shown().empty());
}

TEST_F(ErroTest, ConnectionFailureTextAndClipboardCarryNoSecret)
{
    TF_Erro erro;
    ui::ModalScript modal;
    modal.onShow = [](QDialog&) { return int(QDialog::Accepted); };
    const auto& demo = kittest::demo();
    const std::string wrong = demo.password + "X";
    std::string failure;
    // Opens a separate connection with a bad password while Data_Base keeps its good one, so the
    // translation itself can work and the window is shown.
    try {
        db::ParamList p;
        p.setValue("SERVER NAME", demo.path);
        p.setValue("USER NAME", demo.user);
        p.setValue("PASSWORD", wrong);
        db::Session::defaultSession().openConnection(p);
    } catch (const std::exception& e) {
        failure = e.what();
        erro.Translate(nullptr, e);
    }
    ASSERT_FALSE(failure.empty());
    ASSERT_EQ(modal.shown().size(), 1u);
    erro.Copiarinformaestcnicas1Click();
    const std::string clip = QGuiApplication::clipboard()->text().toStdString();
    for (const std::string& secret : {wrong, demo.password, demo.rolePassword}) {
        EXPECT_EQ(clip.find(secret), std::string::npos);
        EXPECT_EQ(erro.Memo1->toPlainText().toStdString().find(secret), std::string::npos);
    }
    // The failure text must still reach the clipboard, since the searches for secrets alone would
    // also pass if nothing had been copied.
    EXPECT_NE(clip.find(failure), std::string::npos);
}

TEST_F(ErroTest, WindowLayoutAndKeys)
{
    TF_Erro erro;
    EXPECT_EQ(erro.size(), QSize(479, 208));
    EXPECT_TRUE(erro.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(erro.SpeedButton1->text(), QStringLiteral("&OK"));
    EXPECT_EQ(erro.Copiarinformaestcnicas1->text(), QStringLiteral("Copiar informações técnicas"));
    EXPECT_EQ(erro.Fechar1->text(), QStringLiteral("Fechar"));
    EXPECT_EQ(erro.Memo1->size(), QSize(305, 90));
    EXPECT_TRUE(erro.Memo1->isReadOnly());
    EXPECT_EQ(erro.SpeedButton1->focusPolicy(), Qt::NoFocus);

    // Shown for real: Escape does nothing, Enter in the text closes with OK.
    int result = -1;
    // exec blocks, so the keys are queued beforehand and sent once its event loop is running.
    QTimer::singleShot(0, [&] {
        QTest::keyClick(erro.Memo1, Qt::Key_Escape);
        // Recorded before Enter is sent, because afterwards a closed window could not tell which
        // of the two keys had closed it.
        const bool stillOpen = erro.isVisible();
        QTest::keyClick(erro.Memo1, Qt::Key_Return);
        if (erro.isVisible()) {
            ADD_FAILURE() << "Enter did not close the window";
            // Closes the window by force when Enter fails, so that exec returns and the test ends
            // instead of hanging.
            erro.done(99);
        }
        EXPECT_TRUE(stillOpen);
    });
    erro.show();
    QApplication::setActiveWindow(&erro);
    erro.Memo1->setFocus();
    result = erro.exec();
    EXPECT_EQ(result, int(QDialog::Accepted));

    // The OK button closes too.
    QTimer::singleShot(0, [&] { QTest::mouseClick(erro.SpeedButton1, Qt::LeftButton); });
    EXPECT_EQ(erro.exec(), int(QDialog::Accepted));
}

} // namespace
