// The report form base on the offscreen platform: its tool bar, the guard in
// front of a derived form's report handler, the Enter rule, the captions in
// the three languages, the printer dialog and the preview entry.
#include "print/C_Print_Form5.h"
#include "print/U_Preview.h"
#include "report/report.h"
#include "ui/application.h"
#include "ui/data_grid.h"
#include "ui/guard.h"
#include "ui/language.h"
#include "ui/modal.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrintDialog>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QtTest>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Records what reaches the application's exception handler.
struct HandlerRecorder {
    std::vector<std::string> seen;
    HandlerRecorder()
    {
        ui::setExceptionHandler([this](const std::exception& e) { seen.emplace_back(e.what()); });
    }
    ~HandlerRecorder() { ui::resetExceptionHandler(); }
};

// A report form as the module writes them: fields with leave handling and
// one handler bound to both report buttons.
class TestForm : public TF_Print_Form5 {
public:
    QLineEdit* edCodigo = nullptr;
    QLineEdit* edOutro = nullptr;
    QPlainTextEdit* memo = nullptr;
    std::vector<std::string> log;
    std::function<void(QObject*)> body; // what the report handler does
    std::function<void()> exitBody; // what edCodigo's leave handling does

    explicit TestForm(bool bindHandler = true) : TF_Print_Form5(nullptr, Deferred{})
    {
        auto* lay = new QVBoxLayout(ClientArea);
        edCodigo = new QLineEdit(ClientArea);
        edCodigo->setObjectName("edCodigo");
        edOutro = new QLineEdit(ClientArea);
        edOutro->setObjectName("edOutro");
        memo = new QPlainTextEdit(ClientArea);
        memo->setObjectName("memo");
        lay->addWidget(edCodigo);
        lay->addWidget(edOutro);
        lay->addWidget(memo);
        bindExit(edCodigo, [this] {
            log.push_back("exit");
            if (exitBody) exitBody();
        });
        if (bindHandler) {
            auto handler = [this](QObject* sender) {
                log.push_back("run " + sender->objectName().toStdString() +
                              (QApplication::focusWidget() == edCodigo ? " focused" : ""));
                if (body) body(sender);
            };
            B_Visualiza->OnClick = handler;
            B_Imprime->OnClick = handler;
        }
        FormCreate();
    }
};

void showAndFocus(TestForm& f, QWidget* field)
{
    f.show();
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    field->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), field);
}

void pressEnter(QWidget* w) { QTest::keyClick(w, Qt::Key_Return); }

} // namespace

TEST(PrintForm, ToolBarHoldsTheBaseButtons)
{
    ui::setActiveLanguage(ui::LangPortuguese);
    TF_Print_Form5 f;
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    EXPECT_EQ(f.objectName(), "F_Print_Form5");
    EXPECT_EQ(f.windowTitle(), "Relatorio");
    EXPECT_EQ(f.size(), QSize(481, 199));
    EXPECT_EQ(f.Panel_ToolBar->height(), 37);
    EXPECT_EQ(f.Panel_TopToolBar->height(), 5);
    EXPECT_EQ(f.ToolBar1->height(), 30);
    EXPECT_EQ(f.ToolBar1->y(), 5);
    struct Row {
        TPrintToolButton* b;
        const char* name;
        const char* caption;
        const char* hint;
        bool visible;
    };
    const Row rows[] = {
        {f.B_Visualiza, "B_Visualiza", "&Visualiza", "Exibir o relatório em vídeo", true},
        {f.B_Imprime, "B_Imprime", "&Imprime", "Imprimir o relatório", true},
        {f.B_Exportar, "B_Exportar", "E&xportar", "Exportar", false},
        {f.B_Envia, "B_Envia", "&Envia", "Enviar E-mail", false},
        {f.B_Sair, "B_Sair", "&Sair", "Fechar a janela", true},
    };
    int lastX = -1;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.b->objectName(), r.name);
        EXPECT_EQ(r.b->text(), QString::fromUtf8(r.caption));
        EXPECT_EQ(r.b->toolTip(), QString::fromUtf8(r.hint));
        EXPECT_EQ(r.b->isVisible(), r.visible);
        EXPECT_EQ(r.b->size(), QSize(65, 26));
        EXPECT_EQ(r.b->focusPolicy(), Qt::NoFocus);
        if (r.visible) {
            EXPECT_GT(r.b->x(), lastX); // left to right in this order
            lastX = r.b->x();
        }
    }
    EXPECT_TRUE(f.PrintDialog1->testOption(QAbstractPrintDialog::PrintPageRange));
    EXPECT_EQ(f.MainTable, nullptr);
    EXPECT_EQ(f.ppRelatorio, nullptr);
    EXPECT_EQ(f.QuantidadeColunas, 0);
    EXPECT_EQ(f.forma_exportar, 0);
    EXPECT_TRUE(f.caminho.empty());
    EXPECT_FALSE(f.isRunning());
}

TEST(PrintForm, CaptionsAndHintsFollowTheModuleLanguage)
{
    struct Case {
        int lang;
        const char* form;
        const char* vis;
        const char* imp;
        const char* envia;
        const char* sair;
        const char* hVis;
        const char* hImp;
        const char* hEnvia;
        const char* hSair;
    };
    const Case cases[] = {
        {ui::LangSpanish, "Reporte", "&Ver", "&Imprime", "&Envia", "&Salir", "Vea el informe en video",
         "Imprimir el informe", "Enviar correo", "Cierre la ventana"},
        {ui::LangEnglish, "Report", "&View", "&Print", "&Send", "E&xit", "View the report on video", "Print the report",
         "Send E-mail", "Close the window"},
        {ui::LangPortuguese, "Relatorio", "&Visualiza", "&Imprime", "&Envia", "&Sair", "Exibir o relatório em vídeo",
         "Imprimir o relatório", "Enviar E-mail", "Fechar a janela"},
    };
    TF_Print_Form5 f; // created before the switch: follows it
    TestForm derived; // a derived form keeps its own caption
    derived.setWindowTitle("Derivado");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang);
        ui::setActiveLanguage(c.lang);
        for (TF_Print_Form5* form : {&f, static_cast<TF_Print_Form5*>(&derived)}) {
            EXPECT_EQ(form->B_Visualiza->text(), QString::fromUtf8(c.vis));
            EXPECT_EQ(form->B_Imprime->text(), QString::fromUtf8(c.imp));
            EXPECT_EQ(form->B_Envia->text(), QString::fromUtf8(c.envia));
            EXPECT_EQ(form->B_Sair->text(), QString::fromUtf8(c.sair));
            EXPECT_EQ(form->B_Visualiza->toolTip(), QString::fromUtf8(c.hVis));
            EXPECT_EQ(form->B_Imprime->toolTip(), QString::fromUtf8(c.hImp));
            EXPECT_EQ(form->B_Envia->toolTip(), QString::fromUtf8(c.hEnvia));
            EXPECT_EQ(form->B_Sair->toolTip(), QString::fromUtf8(c.hSair));
            // No entry for the export button: as designed in every language.
            EXPECT_EQ(form->B_Exportar->text(), "E&xportar");
            EXPECT_EQ(form->B_Exportar->toolTip(), "Exportar");
        }
        EXPECT_EQ(f.windowTitle(), QString::fromUtf8(c.form));
        EXPECT_EQ(derived.windowTitle(), "Derivado");
        TF_Print_Form5 fresh; // created after the switch: starts in it
        EXPECT_EQ(fresh.B_Sair->text(), QString::fromUtf8(c.sair));
        EXPECT_EQ(fresh.windowTitle(), QString::fromUtf8(c.form));
    }
}

TEST(PrintForm, GuardTakesTheFocusOffTheFieldBeforeTheHandler)
{
    TestForm f;
    showAndFocus(f, f.edCodigo);
    f.B_Imprime->click();
    ASSERT_EQ(f.log.size(), 2u);
    EXPECT_EQ(f.log[0], "exit");
    EXPECT_EQ(f.log[1], "run B_Imprime"); // not focused any more, sender is the button
    f.log.clear();
    f.B_Visualiza->click();
    ASSERT_EQ(f.log.size(), 1u); // nothing focused: no leave handling
    EXPECT_EQ(f.log[0], "run B_Visualiza");
    EXPECT_FALSE(f.isRunning());
}

TEST(PrintForm, RefusingLeaveHandlingStopsTheClick)
{
    HandlerRecorder rec;
    TestForm f;
    // A validation that warns and refuses silently, then one that fails.
    for (bool silent : {true, false}) {
        SCOPED_TRACE(silent);
        rec.seen.clear();
        f.log.clear();
        f.exitBody = [silent] {
            if (silent) ui::abortSilently();
            throw std::runtime_error("Código inválido");
        };
        showAndFocus(f, f.edCodigo);
        f.B_Visualiza->click();
        ASSERT_EQ(f.log.size(), 1u);
        EXPECT_EQ(f.log[0], "exit"); // the report handler never ran
        EXPECT_EQ(rec.seen.size(), silent ? 0u : 1u);
        if (!silent) { EXPECT_EQ(rec.seen[0], "Código inválido"); }
        EXPECT_FALSE(f.isRunning());
    }
    // The same refusal on a plain change of field is reported as well, and
    // the next click with a passing field runs.
    f.exitBody = nullptr;
    f.log.clear();
    showAndFocus(f, f.edCodigo);
    f.B_Visualiza->click();
    EXPECT_EQ(f.log.back(), "run B_Visualiza");
}

TEST(PrintForm, SecondClickDuringARunIsTurnedAway)
{
    HandlerRecorder rec;
    TestForm f;
    f.show();
    int depth = 0;
    int runs = 0;
    bool runningSeen = false;
    f.body = [&](QObject*) {
        ++runs;
        runningSeen = f.isRunning();
        if (depth++ == 0) {
            // A click that reaches the window while the first run goes on.
            f.B_Imprime->click();
            f.B_Visualiza->click();
        }
    };
    f.B_Imprime->click();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(runningSeen);
    EXPECT_TRUE(rec.seen.empty()); // refused silently
    EXPECT_FALSE(f.isRunning());
    f.B_Imprime->click(); // after the first ended a click works
    EXPECT_EQ(runs, 2);
}

TEST(PrintForm, FailingHandlerClearsTheFlagAndIsReported)
{
    HandlerRecorder rec;
    TestForm f;
    f.show();
    int calls = 0;
    f.body = [&](QObject*) {
        if (++calls == 1) throw std::runtime_error("Falha no relatório");
    };
    f.B_Visualiza->click();
    ASSERT_EQ(rec.seen.size(), 1u);
    EXPECT_EQ(rec.seen[0], "Falha no relatório");
    EXPECT_FALSE(f.isRunning());
    f.B_Visualiza->click();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(rec.seen.size(), 1u);
    // A silent abort of the handler is not reported and clears the flag too.
    f.body = [](QObject*) { ui::abortSilently(); };
    f.B_Imprime->click();
    EXPECT_EQ(rec.seen.size(), 1u);
    EXPECT_FALSE(f.isRunning());
}

TEST(PrintForm, FormWithoutHandlerOnlyTakesTheFocusAway)
{
    HandlerRecorder rec;
    TestForm f(false);
    showAndFocus(f, f.edCodigo);
    f.B_Visualiza->click();
    EXPECT_EQ(f.log, std::vector<std::string>{"exit"});
    EXPECT_NE(QApplication::focusWidget(), f.edCodigo);
    EXPECT_TRUE(rec.seen.empty());
    EXPECT_FALSE(f.isRunning());
}

TEST(PrintForm, EnterMovesToTheNextFieldExceptInMemos)
{
    TestForm f;
    auto* grid = new ui::DataGrid(f.ClientArea);
    auto* model = new QStandardItemModel(2, 3, grid);
    grid->setModel(model);
    auto* view = new QTableView(f.ClientArea);
    auto* after = new QLineEdit(f.ClientArea);
    f.ClientArea->layout()->addWidget(grid);
    f.ClientArea->layout()->addWidget(view);
    f.ClientArea->layout()->addWidget(after);
    f.setFixedSize(481, 400);

    showAndFocus(f, f.edCodigo);
    f.edCodigo->setText("12");
    pressEnter(f.edCodigo);
    EXPECT_EQ(QApplication::focusWidget(), f.edOutro);
    EXPECT_EQ(f.edCodigo->text(), "12");
    EXPECT_EQ(f.log, std::vector<std::string>{"exit"}); // leaving by Enter runs the leave handling

    pressEnter(f.edOutro);
    EXPECT_EQ(QApplication::focusWidget(), f.memo);
    f.memo->setPlainText("a");
    f.memo->moveCursor(QTextCursor::End);
    pressEnter(f.memo);
    EXPECT_EQ(QApplication::focusWidget(), f.memo);
    EXPECT_EQ(f.memo->toPlainText(), "a\n");

    grid->setFocus();
    grid->setSelectedColumn(2);
    pressEnter(grid);
    EXPECT_EQ(grid->selectedColumn(), 0); // last column wraps to the first
    pressEnter(grid);
    EXPECT_EQ(grid->selectedColumn(), 1);
    EXPECT_EQ(QApplication::focusWidget(), grid);

    // Other item views get no exemption in this base: Enter moves on.
    view->setFocus();
    pressEnter(view);
    EXPECT_EQ(QApplication::focusWidget(), after);

    // With key preview off the field handles Enter itself.
    f.KeyPreview = false;
    f.edCodigo->setFocus();
    pressEnter(f.edCodigo);
    EXPECT_EQ(QApplication::focusWidget(), f.edCodigo);
}

TEST(PrintForm, SairClosesAndConfiguraShowsThePrinterDialog)
{
    TF_Print_Form5 f;
    f.show();
    ui::ModalScript script;
    script.onShow = [&](QDialog& d) {
        EXPECT_EQ(&d, f.PrintDialog1);
        return 0;
    };
    f.B_ConfiguraClick(&f);
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].objectName, "PrintDialog1");
    f.B_Sair->click();
    EXPECT_FALSE(f.isVisible());
    f.show();
    f.ToolButton6Click(&f);
    EXPECT_FALSE(f.isVisible());
}

TEST(PrintForm, PreviewShowsTheReportAndReleasesTheWindow)
{
    report::ColumnPipeline rows;
    std::vector<report::Value> text;
    for (int i = 1; i <= 80; ++i) text.emplace_back("Linha " + std::to_string(i));
    rows.addColumn("TEXTO", std::move(text));
    report::Report rep;
    rep.showPrintDialog = false;
    rep.pageHeader.height = 10;
    rep.pageHeader.add({.name = "Titulo", .width = 120, .content = report::Label{"Prévia"}});
    rep.detail.height = 6;
    rep.detail.add({.name = "Texto", .width = 80, .content = report::DataText{.field = "TEXTO"}});
    rep.setPipeline(&rows);

    TF_Print_Form5 f;
    QWidget* owner = ui::Application::instance().ownerWidget();
    QPointer<TF_Preview> seen;
    int pages = 0;
    QTimer::singleShot(0, [&] {
        const auto previews = owner->findChildren<TF_Preview*>();
        ASSERT_EQ(previews.size(), 1);
        seen = previews.front();
        // The page box takes the focus first: that generates the report.
        seen->NumEdit1Enter(nullptr);
        pages = rep.pageCount();
        seen->close();
    });
    f.Preview(&f, &rep);
    QApplication::processEvents();
    EXPECT_GT(pages, 1);
    EXPECT_TRUE(seen.isNull()); // released after Execute
    EXPECT_TRUE(owner->findChildren<TF_Preview*>().isEmpty());
}
