// TF_Preview: the preview window.  Shows a laid-out report page by page
// before it is printed: close, print, page navigation with a page-number box,
// a zoom box, a status line and a pop-up menu with keyboard shortcuts.
//
// The caller hands it a report that is ready to run (pipeline open, device
// "Screen") and shows it modally through Execute(); the report is generated
// the first time the focus enters the page box.  The caller releases the
// window afterwards.  Every handler runs inside ui::guarded: a failure while
// generating or printing reaches the application's exception handler and the
// window stays open.
//
// A caller that can write the report as a workbook hands the writer to
// PermitePlanilha(): the tool bar then shows "Planilha" after its own items,
// which asks for a file (.xlsx), writes it, asks whether to show it and
// shows it in a spreadsheet program.
//
// A caller that can open what lies behind the report's rows hands the
// opener to PermiteDetalhe(): the places of the page whose bands name
// themselves (report::Band::pick) then show the hand pointer and a hint in
// the status line, a click selects one, and a double click or Enter on the
// selected one opens it; the text search goes on as before.
#pragma once

#include <QDialog>

#include <functional>
#include <memory>
#include <string>

class Exportador;
class QAction;
class QComboBox;
class QFileDialog;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QSplitter;
class QTabWidget;
class QToolButton;
class TNumEdit;

namespace ui {
class FormTranslator;
}
namespace report {
class OutlineView;
class Report;
class ThumbnailView;
class Viewer;
struct PageArea;
} // namespace report

class TF_Preview : public QDialog {
    Q_OBJECT
public:
    explicit TF_Preview(QWidget* owner = nullptr);
    ~TF_Preview() override;

    // Assigns the report to the viewer and shows the window modally (opened
    // maximised, through ui::execModal); returns when the window closes.
    void Execute(report::Report* Report);

    // The report has been generated into the viewer during this showing.
    bool IsExecuted() const { return Executed; }

    // Shows "Planilha" on the tool bar; `grava` writes the report's
    // workbook to the file chosen (raising on failure; an earlier file is
    // then as it was).
    void PermitePlanilha(std::function<void(const std::string& caminho)> grava);
    // Opens what lies behind a place of the page (a double click, or Enter
    // on the selected place); runs inside ui::guarded.  `dica`: the status
    // line's text while the pointer is over such a place.
    void PermiteDetalhe(std::function<void(const report::PageArea& area)> abre, std::string dica = {});
    // Set by a caller that has counted the report's pages just before
    // Execute (under the progress of its run): the first entry into the
    // page box shows those pages instead of generating the report again.
    bool PaginasContadas = false;

    // Components, by their form names.
    QFrame* ToolBar1 = nullptr;
    QToolButton* B_Sair = nullptr;
    QToolButton* B_Imprime = nullptr;
    QFrame* ToolButton7 = nullptr;
    QFrame* Panel4 = nullptr;
    QFrame* Panel2 = nullptr;
    QLabel* Label2 = nullptr;
    QToolButton* SpeedButton3 = nullptr;
    QToolButton* SpeedButton4 = nullptr;
    TNumEdit* NumEdit1 = nullptr;
    QToolButton* SpeedButton5 = nullptr;
    QToolButton* SpeedButton6 = nullptr;
    QFrame* Panel3 = nullptr;
    QLabel* Label3 = nullptr;
    QComboBox* ComboBox1 = nullptr; // the zoom box
    report::Viewer* ppViewer1 = nullptr;
    // Text search in the report (tool bar) and, beside the pages, the
    // report's outline and page thumbnails.
    QFrame* Panel5 = nullptr;
    QLabel* Label5 = nullptr;
    QLineEdit* EdtLocalizar = nullptr;
    QToolButton* B_LocalizarAnterior = nullptr;
    QToolButton* B_LocalizarProximo = nullptr;
    QToolButton* B_Navegacao = nullptr; // shows or hides the panel beside the pages
    QToolButton* B_Planilha = nullptr; // the report as a workbook; hidden until allowed
    QFileDialog* SaveDialog1 = nullptr; // where the workbook goes (.xlsx)
    QSplitter* Splitter1 = nullptr;
    QTabWidget* PageControlNavegacao = nullptr;
    report::OutlineView* TreeEstrutura = nullptr;
    report::ThumbnailView* ListaMiniaturas = nullptr;
    QAction* Localizar1 = nullptr; // Ctrl+F: focus in the search box
    QAction* LocalizarProximo1 = nullptr; // F3
    QAction* LocalizarAnterior1 = nullptr; // Shift+F3
    QFrame* Panel1 = nullptr;
    QLabel* L_Status = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Imprime1 = nullptr;
    QAction* Irparapgina1 = nullptr;
    QAction* Zoom1 = nullptr;
    QAction* Sair1 = nullptr;

    // Event handlers, bound to their components by the constructor.
    void FormShow();
    void B_SairClick();
    void B_ImprimeClick();
    void SpeedButton3Click();
    void SpeedButton4Click();
    void SpeedButton5Click();
    void SpeedButton6Click();
    void NumEdit1Enter(TNumEdit* Sender);
    void NumEdit1Exit(TNumEdit* Sender);
    void NumEdit1KeyDown(TNumEdit* Sender, int& Key, Qt::KeyboardModifiers Shift);
    void ComboBox1Change();
    void ppViewer1PageChange();
    void ppViewer1StatusChange();
    void Imprime1Click();
    void Irparapgina1Click();
    void Zoom1Click();
    void Sair1Click();
    // Asks for a file, writes the workbook there, then asks "Exportação
    // concluída! ..." and on Yes shows the file in a spreadsheet program.
    void B_PlanilhaClick();
    // Finds the search box's text after (or before) the occurrence found
    // last; the status line says when it is not in the report.
    void Localiza(bool proximo);

protected:
    void showEvent(QShowEvent* e) override;

private:
    void BuildLayout();
    void BindHandlers();
    int ScrollBottom() const;

    bool Executed = false;
    std::function<void(const std::string&)> gravaPlanilha_;
    std::function<void(const report::PageArea&)> abreDetalhe_;
    std::string dicaDetalhe_;
    std::unique_ptr<Exportador> exportador_; // the spreadsheet opener
    std::unique_ptr<ui::FormTranslator> siLang_; // the texts of B_Planilha
};
