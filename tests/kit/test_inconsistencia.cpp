/*
 * Runs the accounting-inconsistency form against the demo database and checks what a user would
 * see: captions, grid, footer and printing. The fixture empties the table and selects company 1
 * before each test, and texts of exceptions that reach the UI handler collect in `handled`. Tests
 * that need certain rows, a company or a clock set them before constructing the form, then read
 * the form's fields. Company, clock, handler and printing function outlive a single test, so
 * TearDown puts them back.
 */
#include "fixture.h"

#include "db/db.h"
#include "db/sqlite_server.h"
#include "kit/DBGrid.h"
#include "kit/U_ProcessarContabilizacaoInconsistencia.h"
#include "report/report.h"
#include "ui/guard.h"

#include <QHeaderView>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cctype>

namespace {

class InconsistenciaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kittest::demo();
        // Rows left by an earlier test would add to the row counts and the "Total:" footer checked
        // below.
        kittest::exec("BEGIN NORVA_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia; "
                      "DELETE NORVA_FIS.INCONSISTENCIA_CONTABILIZACAO; END;");
        kittest::exec("BEGIN NORVA.PKG_NORVA.SET_EMPRESA(1); END;");
        // The handler captures this fixture, so it must be removed before the fixture dies. It
        // copies the text because the exception is gone once the handler returns.
        ui::setExceptionHandler([this](const std::exception& e) { handled.push_back(e.what()); });
    }
    void TearDown() override
    {
        ui::resetExceptionHandler();
        db::sqlite::setServerClock(nullptr);
        // CompanyZeroReadsAllCompanies leaves the session on company 0.
        kittest::exec("BEGIN NORVA.PKG_NORVA.SET_EMPRESA(1); END;");
        // The print test installs a lambda that refers to its own locals. It removes it itself,
        // but an exception in between would skip that.
        TF_ProcessarContabilizacaoInconsistencia::setImpressao(nullptr);
    }
    std::vector<std::string> handled;
};

TEST_F(InconsistenciaTest, CaptionsAreTheCompanyAndTodayByTheServerClock)
{
    // Must precede the construction, which derives the period from this clock. The time of day
    // drops out, and the same day fills both ends, day before month.
    db::sqlite::setServerClock([] { return db::makeDateTime(2026, 3, 9, 17, 45, 12); });
    TF_ProcessarContabilizacaoInconsistencia f;
    std::string nome = kittest::scalar("select RAZAO_SOCIAL from NORVA_FIS.EMPRESA where CODIGO_EMPRESA = 1");
    // An empty name would match an empty caption and prove nothing.
    ASSERT_FALSE(nome.empty());
    // Raises ASCII letters only. The bytes of an accented UTF-8 letter lie outside a to z and stay
    // as they are.
    for (char& c : nome)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    EXPECT_EQ(f.sEmpresaContabil, nome);
    EXPECT_EQ(f.sPeriodoContabil, "09/03/2026 a 09/03/2026");
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Inconsistências Contábeis"));
    EXPECT_EQ(f.size(), QSize(885, 560));
    EXPECT_TRUE(f.Q_Inconsistencia->active());
}

TEST_F(InconsistenciaTest, CompanyZeroReadsAllCompanies)
{
    kittest::exec("BEGIN NORVA.PKG_NORVA.SET_EMPRESA(0); END;");
    TF_ProcessarContabilizacaoInconsistencia f;
    EXPECT_EQ(f.sEmpresaContabil, "<Todas>");
}

TEST_F(InconsistenciaTest, GridColumnsAndFooter)
{
    // Inserted in the reverse of the expected order, so insertion order cannot pass. As text
    // "01/02/2026" would sort before "15/01/2026", so the dates must be compared as dates. This
    // row belongs to company 2 and is still listed while the session is on company 1.
    kittest::exec("INSERT INTO NORVA_FIS.INCONSISTENCIA_CONTABILIZACAO "
                  "(CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, DOCUMENTO, DESCRICAO_ERRO) VALUES "
                  "(2, to_date('01/02/2026', 'dd/mm/yyyy'), 10, 'VENDA', 'NF 1', 'sem conta')");
    kittest::exec("INSERT INTO NORVA_FIS.INCONSISTENCIA_CONTABILIZACAO "
                  "(CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, DOCUMENTO, DESCRICAO_ERRO) VALUES "
                  "(1, to_date('15/01/2026', 'dd/mm/yyyy'), 11, 'COMPRA', 'NF 2', 'sem centro')");
    kittest::exec("INSERT INTO NORVA_FIS.INCONSISTENCIA_CONTABILIZACAO "
                  "(CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, DOCUMENTO, DESCRICAO_ERRO) VALUES "
                  "(1, to_date('15/01/2026', 'dd/mm/yyyy'), 12, 'ABATE', 'NF 3', 'sem histórico')");
    TF_ProcessarContabilizacaoInconsistencia f;
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    const char* captions[] = {"Empresa", "Data", "Chave", "Espécie", "Documento", "Descrição"};
    // Five widths for six columns: the last column stretches, so its width follows from the
    // window.
    const int widths[] = {76, 74, 69, 126, 146};
    auto* model = f.cxGrid1->model();
    ASSERT_EQ(model->columnCount(), 6);
    for (int c = 0; c < 6; ++c) {
        EXPECT_EQ(model->headerData(c, Qt::Horizontal).toString(), QString::fromUtf8(captions[c]));
        EXPECT_EQ(model->headerData(c, Qt::Horizontal, Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
        if (c < 5) { EXPECT_EQ(f.cxGrid1->columnWidth(c), widths[c]); }
    }
    EXPECT_TRUE(f.cxGrid1->horizontalHeader()->stretchLastSection());
    // Ordered by date, then kind.
    ASSERT_EQ(f.cxGrid1->rowCount(), 3);
    EXPECT_EQ(f.cxGrid1->cellText(0, 3), "ABATE");
    EXPECT_EQ(f.cxGrid1->cellText(1, 3), "COMPRA");
    EXPECT_EQ(f.cxGrid1->cellText(2, 3), "VENDA");
    EXPECT_EQ(f.cxGrid1->cellText(0, 1), "15/01/2026");
    EXPECT_EQ(f.cxGrid1->cellText(2, 5), "sem conta");
    EXPECT_EQ(f.cxGrid1Footer->text(), QStringLiteral("Total:3"));

    // Removes the VENDA row behind the open form. Grid and footer are expected to drop from 3 to 2
    // once the form reopens its query.
    kittest::exec("DELETE NORVA_FIS.INCONSISTENCIA_CONTABILIZACAO WHERE CHAVE = 10");
    f.ReabreInconsistencias();
    EXPECT_EQ(f.cxGrid1->rowCount(), 2);
    EXPECT_EQ(f.cxGrid1Footer->text(), QStringLiteral("Total:2"));
}

TEST_F(InconsistenciaTest, PrintGoesThroughThePrintingFunction)
{
    TF_ProcessarContabilizacaoInconsistencia f;
    EXPECT_EQ(f.B_Imprime->text(), QStringLiteral("&Imprime"));
    EXPECT_EQ(f.B_Imprime->toolTip(), QStringLiteral("Imprimir o relatório"));
    // A printer that cannot write its output: reported through the handler, not crashed.
    f.Relatorio->outputFileName = "/nonexistent/dir/inconsistencias.pdf";
    f.B_Imprime->click();
    ASSERT_EQ(handled.size(), 1u);
    TF_ProcessarContabilizacaoInconsistencia* printed = nullptr;
    // The replacement takes the place of the real printing, so the unwritable path set above no
    // longer matters and `handled` stays at one entry.
    TF_ProcessarContabilizacaoInconsistencia::setImpressao(
        [&](TF_ProcessarContabilizacaoInconsistencia& form) { printed = &form; });
    f.B_Imprime->click();
    TF_ProcessarContabilizacaoInconsistencia::setImpressao(nullptr);
    EXPECT_EQ(printed, &f);
    EXPECT_EQ(handled.size(), 1u);
}

TEST_F(InconsistenciaTest, ListQueryFailurePropagatesFromCreation)
{
    // Without Data_Base's connection the creation fails with the database's error.
    auto& d = *kittest::demo().database;
    d.close();
    // With no handle attached, the form's query can only connect through the parameters, which are
    // replaced next.
    d.setHandle(db::kNoHandle);
    const db::ParamList saved = d.params();
    db::ParamList p;
    p.setValue("SERVER NAME", "/nonexistent/dir/erp.db");
    d.setParams(p);
    // A non-fatal check, so that the restoring lines below run even when it fails.
    EXPECT_THROW(TF_ProcessarContabilizacaoInconsistencia f, std::exception);
    d.setParams(saved);
    d.setHandle(kittest::demo().handle);
}

} // namespace
