// TF_Print_Form5: base window of the module's report forms.
//
// It carries the report tool bar (Visualiza, Imprime, Exportar and Envia
// hidden, Sair), puts a guard in front of the report form's own preview and
// print handlers, moves the focus with Enter, offers a printer dialog and a
// preview entry.
//
// A derived report form binds its handler to the two report buttons by
// setting their OnClick (one handler for both is fine: the sender is the
// clicked button) and then calls FormCreate() at the end of its constructor:
// FormCreate takes those bindings aside and installs the guard.  From then on
// a click takes the focus off the current field first (its leave handling
// runs; a leave handling that refuses stops the click), refuses a second
// click while the first one runs, and calls the bound handler.  Leave
// handlers of the derived form's fields are bound with bindExit() so that
// the guard can tell a refusing leave handling from a passing one.
#pragma once

#include <QToolButton>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QFrame;
class QKeyEvent;
class QPrintDialog;
class QPrinter;
class QToolBar;

namespace db {
class Query;
}
namespace report {
class Report;
}
namespace ui {
class FormTranslator;
}
namespace sheet {
class Workbook;
struct Launch;
} // namespace sheet
class TF_Preview;
class Exportador;

// A click handler bound to its object, taking the sender.
using TNotifyEvent = std::function<void(QObject* Sender)>;

// Flat tool button of the report tool bar whose click handler can be
// rebound, as the form files of the report forms do.
class TPrintToolButton : public QToolButton {
    Q_OBJECT
public:
    explicit TPrintToolButton(QWidget* parent = nullptr);
    TNotifyEvent OnClick;
};

class TF_Print_Form5 : public QWidget {
    Q_OBJECT
public:
    // A plain instance: built and guarded at once.
    explicit TF_Print_Form5(QWidget* parent = nullptr);
    ~TF_Print_Form5() override;

    // Components, by their form names.
    QWidget* Panel_ToolBar = nullptr; // white, 37 px, across the top
    QWidget* Panel_TopToolBar = nullptr; // 5 px white strip
    QToolBar* ToolBar1 = nullptr; // 30 px, white
    TPrintToolButton* B_Visualiza = nullptr;
    TPrintToolButton* B_Imprime = nullptr;
    TPrintToolButton* B_Exportar = nullptr; // hidden, no action
    TPrintToolButton* B_Envia = nullptr; // hidden, no action
    TPrintToolButton* B_Sair = nullptr;
    QWidget* ToolButton1 = nullptr; // divider after the buttons
    QFrame* Bevel_Panel = nullptr; // line under the tool bar
    QPrintDialog* PrintDialog1 = nullptr; // page range allowed
    // Area under the tool bar where a derived form puts its panels.
    QWidget* ClientArea = nullptr;

    // Public fields of the base that report forms may use; nothing of this
    // module sets or reads them.
    db::Query* MainTable = nullptr;
    report::Report* ppRelatorio = nullptr;
    int32_t QuantidadeColunas = 0;
    int32_t forma_exportar = 0;
    std::string caminho;

    // Published handlers.
    void FormCreate(); // installs the guard
    bool FormKeyPress(QWidget* focused, QKeyEvent* key); // true: key swallowed
    virtual void FormShow(); // nothing
    void B_VisualizaClick(QObject* Sender); // nothing
    void B_ImprimeClick(QObject* Sender); // nothing
    void B_SairClick(QObject* Sender); // closes the window
    void ToolButton6Click(QObject* Sender); // closes the window
    void B_ConfiguraClick(QObject* Sender); // printer dialog, modal
    // Shows the report in a preview window owned by the application and
    // releases the window afterwards, also when showing failed.
    void Preview(QObject* Sender, report::Report* Report);

    // The printer behind PrintDialog1.
    QPrinter* printer() const { return printer_.get(); }

    // Key preview: the form sees every key before the focused control.
    bool KeyPreview = true;

    // True while a guarded report action runs.
    bool isRunning() const { return BotaoClicado; }

    // Binds the leave handling of a field: it runs when the focus leaves the
    // field for another control of the window or is taken away (not when the
    // window merely loses activation), inside ui::guarded.  While the guard
    // takes the focus away, a failure of the handler stops the click.
    void bindExit(QWidget* control, std::function<void()> handler);

    // ---------------------------------------------------------------------
    // Export services of the base: the spreadsheet and PDF exports and the
    // spreadsheet opener hand over to the form's exporter (print/Exportador.h),
    // which holds the spreadsheet writer and the opener's state and lives as
    // long as the form; the export window's entry opens that window.

    // Writes the query's rows to an .xlsx workbook at `caminho` through XLS
    // (sheet "Relatório", cells typed by the fields' data types), then asks
    // whether to show it.  Every failure is shown as a message; the method
    // returns normally.  A second export by the same form adds one more
    // empty sheet to the workbook.
    void exportar_excel2(db::Query* Q_Registro, const std::string& caminho);
    // Writes the first `NumeroTotalColunas` fields (0: all) of the query's
    // rows to a new workbook at `caminho`, cells typed from the fields'
    // texts and columns widened to fit; asks before replacing a file; the
    // form shows the wait cursor meanwhile.  Failures reach the
    // application's exception handler.
    void exportar_excel(db::Query* Q_Registro, const std::string& caminho, int32_t NumeroTotalColunas);
    // Writes the report's pages to a PDF file at `caminho`; asks before
    // replacing a file.  The report keeps the device "PDFFile", the file
    // name and the print dialog switched off afterwards.  Failures reach the
    // application's exception handler.
    void exportar_pdf(report::Report* ppRelatorio, const std::string& caminho);
    // Opens the export window for the query and the report; returns when
    // the user has closed it.
    void exportar_relatorio(db::Query* Q_Registro, report::Report* ppRelatorio, int32_t NumeroTotalColunas);

    // The spreadsheet writer; it lives as long as the form.
    sheet::Workbook& XLS();

    // The opener's attempts in order: shows `arquivo` in a spreadsheet
    // program, else warns; never raises.
    void AbrePlanilha(const std::string& arquivo);

    // The form's exporter.
    Exportador& exportador() { return *exportador_; }

    // Read access to the opener's state (tests).
    const sheet::Launch& ultimaAberturaPadrao() const;
    const sheet::Launch& ultimaAberturaCalc() const;
    const std::string& ultimoDocumentoCalc() const;

    // ---------------------------------------------------------------------

protected:
    // For derived forms: builds the base layout without the guard; the
    // derived constructor binds its handlers and then calls FormCreate().
    struct Deferred { };
    TF_Print_Form5(QWidget* parent, Deferred);

    void showEvent(QShowEvent* e) override;

    // The form's translation component (captions and hints of the base's
    // buttons follow the module's language).
    ui::FormTranslator& siLang_F_Print_Form5() { return *siLang_; }

private:
    void BuildLayout();
    void ChamaVisualizaFilho(QObject* Sender);
    void ChamaImprimeFilho(QObject* Sender);
    void Guarded(const TNotifyEvent& handler, QObject* Sender);
    // Takes the focus off the active control; rethrows what its leave
    // handling raised.
    void ClearActiveControl();

    bool BotaoClicado = false;
    TNotifyEvent EventoVisualizaFilho;
    TNotifyEvent EventoImprimeFilho;

    std::unique_ptr<QPrinter> printer_;
    std::unique_ptr<Exportador> exportador_;
    std::unique_ptr<ui::FormTranslator> siLang_;
    bool centred_ = false;
    bool capturingExit_ = false;
    std::vector<QObject*> exitFilters_; // removed before the members go
    std::exception_ptr exitFailure_;
};
