/*
 * Builds the fixed-size report window and puts a guard between its two report buttons and the
 * handlers bound to them. The constructor lays out the widgets, creates the exporter and the
 * translator and binds default handlers; FormCreate then moves the current bindings of B_Visualiza
 * and B_Imprime aside and puts the guard in their place. A click on either button goes through
 * Guarded, which first takes the focus off the current field, so that its bindExit handler can
 * refuse, and then runs the saved handler under the BotaoClicado flag. The spreadsheet and PDF
 * exports are passed on to the exporter, while the preview and export windows are opened here.
 */
#include "print/C_Print_Form5.h"

#include "kit/ToolBarPanel.h"
#include "print/Exportador.h"
#include "print/U_Preview.h"
#include "print/U_RelatorioExportar.h"
#include "ui/application.h"
#include "ui/bind.h"
#include "ui/fit.h"
#include "ui/guard.h"
#include "ui/keys.h"
#include "ui/modal.h"
#include "ui/translator.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QShowEvent>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

using kit::formFont;
using kit::whitePanel;

// The order is Portuguese, Spanish, English; all three are plain strings, so the compiler does not
// notice a swap.
ui::Translations tr3(const char* pt, const char* es, const char* en) { return ui::Translations{pt, es, en}; }

} // namespace

TPrintToolButton::TPrintToolButton(QWidget* parent) : QToolButton(parent)
{
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setFixedSize(65, 26);
    setFocusPolicy(Qt::NoFocus); // a tool button never takes the focus
    QFont f = font();
    f.setBold(true);
    setFont(f);
    QPalette p = palette();
    p.setColor(QPalette::ButtonText, QColor(0, 0, 128)); // navy
    setPalette(p);
    ui::onClicked(this, [this] {
        // OnClick is looked up at the moment of the click, so FormCreate can replace the handler
        // without touching the connection. An empty handler makes the click do nothing.
        if (OnClick) OnClick(this);
    });
}

TF_Print_Form5::TF_Print_Form5(QWidget* parent) : TF_Print_Form5(parent, Deferred{})
{
    // A plain instance shows the base's own caption in the module's language.
    siLang_->addCaption(this, tr3("Relatorio", "Reporte", "Report"));
    // The delegated constructor has already bound the default handlers, so there is something for
    // FormCreate to take aside.
    FormCreate();
}

TF_Print_Form5::TF_Print_Form5(QWidget* parent, Deferred)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("F_Print_Form5"));
    setWindowTitle(QStringLiteral("Relatorio"));
    setFont(formFont());
    QPalette p = palette();
    p.setColor(QPalette::WindowText, Qt::black);
    setPalette(p);
    // Must come before the translator and the bindings below, which use the buttons it creates.
    BuildLayout();
    setFixedSize(481, 199);
    exportador_ = std::make_unique<Exportador>(this);

    // B_Exportar gets no entry here, so its caption and hint stay as BuildLayout set them in every
    // language.
    siLang_ = std::make_unique<ui::FormTranslator>(this);
    auto& t = *siLang_;
    t.addCaption(B_Visualiza, tr3("&Visualiza", "&Ver", "&View"));
    t.addCaption(B_Imprime, tr3("&Imprime", "&Imprime", "&Print"));
    t.addCaption(B_Envia, tr3("&Envia", "&Envia", "&Send"));
    t.addCaption(B_Sair, tr3("&Sair", "&Salir", "E&xit"));
    t.addHint(B_Visualiza, tr3("Exibir o relatório em vídeo", "Vea el informe en video", "View the report on video"));
    t.addHint(B_Imprime, tr3("Imprimir o relatório", "Imprimir el informe", "Print the report"));
    t.addHint(B_Envia, tr3("Enviar E-mail", "Enviar correo", "Send E-mail"));
    t.addHint(B_Sair, tr3("Fechar a janela", "Cierre la ventana", "Close the window"));

    // Bindings of the base's form file.
    B_Visualiza->OnClick = [this](QObject* s) { B_VisualizaClick(s); };
    B_Imprime->OnClick = [this](QObject* s) { B_ImprimeClick(s); };
    B_Sair->OnClick = [this](QObject* s) { B_SairClick(s); };

    // Key preview.
    ui::installKeyPreview(this,
                          [this](QWidget* target, QKeyEvent* key) { return KeyPreview && FormKeyPress(target, key); });
    // Captions grow where the font (or the language) needs more room.
    ui::keepTextsFitting(this);
}

TF_Print_Form5::~TF_Print_Form5()
{
    // The children outlive this object's members: no leave handling may run
    // while they are destroyed.
    const std::vector<QObject*> filters = std::move(exitFilters_);
    // The loop below walks the local list because each delete fires the destroyed connection made
    // in bindExit, which erases from exitFilters_; walking the member itself would invalidate the
    // iteration.
    exitFilters_.clear();
    for (QObject* f : filters) delete f;
}

void TF_Print_Form5::BuildLayout()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    const kit::ToolBarPanel strip = kit::buildToolBarPanel(this);
    Panel_ToolBar = strip.panel;
    Panel_TopToolBar = strip.top;
    ToolBar1 = strip.bar;
    QVBoxLayout* tb = strip.layout;

    auto button = [this](const char* name, const char* caption, const char* hint) {
        auto* b = new TPrintToolButton(ToolBar1);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(QString::fromUtf8(caption));
        b->setToolTip(QString::fromUtf8(hint));
        // The tool bar shows or hides an added widget through its action, which is why the action
        // is returned along with the button: hiding takes exportarAction and enviaAction, not the
        // buttons.
        QAction* holder = ToolBar1->addWidget(b);
        holder->setObjectName(QString::fromLatin1(name) + QStringLiteral("_Action"));
        return std::pair{b, holder};
    };
    B_Visualiza = button("B_Visualiza", "&Visualiza", "Exibir o relatório em vídeo").first;
    B_Imprime = button("B_Imprime", "&Imprime", "Imprimir o relatório").first;
    auto [exportar, exportarAction] = button("B_Exportar", "E&xportar", "Exportar");
    B_Exportar = exportar;
    exportarAction->setVisible(false);
    auto [envia, enviaAction] = button("B_Envia", "&Envia", "Enviar E-mail");
    B_Envia = envia;
    enviaAction->setVisible(false);
    B_Sair = button("B_Sair", "&Sair", "Fechar a janela").first;
    ToolButton1 = whitePanel(ToolBar1, QStringLiteral("ToolButton1"));
    ToolButton1->setFixedWidth(8);
    ToolButton1->setStyleSheet(QStringLiteral("background: white;"));
    ToolBar1->addWidget(ToolButton1);

    Bevel_Panel = new QFrame(Panel_ToolBar);
    Bevel_Panel->setObjectName(QStringLiteral("Bevel_Panel"));
    Bevel_Panel->setFrameShape(QFrame::HLine);
    Bevel_Panel->setFrameShadow(QFrame::Sunken);
    Bevel_Panel->setFixedHeight(2);
    tb->addWidget(Bevel_Panel);
    root->addWidget(Panel_ToolBar);

    ClientArea = new QWidget(this);
    ClientArea->setObjectName(QStringLiteral("ClientArea"));
    root->addWidget(ClientArea, 1);

    // The dialog is given this printer by pointer, so the printer has to exist first.
    printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    PrintDialog1 = new QPrintDialog(printer_.get(), this);
    PrintDialog1->setObjectName(QStringLiteral("PrintDialog1"));
    PrintDialog1->setOption(QAbstractPrintDialog::PrintPageRange, true);
}

// Call it once per form, after the handlers are bound. A second call would save the guard itself
// as the handler: the click would enter Guarded, set BotaoClicado, enter Guarded again and be
// refused as a second click. A handler assigned to OnClick after this call bypasses the guard.
void TF_Print_Form5::FormCreate()
{
    ui::Application::instance().processMessages();
    EventoVisualizaFilho = B_Visualiza->OnClick;
    EventoImprimeFilho = B_Imprime->OnClick;
    B_Visualiza->OnClick = [this](QObject* s) { ChamaVisualizaFilho(s); };
    B_Imprime->OnClick = [this](QObject* s) { ChamaImprimeFilho(s); };
    BotaoClicado = false;
}

// Tool buttons take no focus, so a click alone would not make the field run its leave handling;
// this forces it. The handler runs inside event delivery, so its exception is parked in
// exitFailure_ and raised again here, once the focus change is over.
void TF_Print_Form5::ClearActiveControl()
{
    exitFailure_ = nullptr;
    capturingExit_ = true;
    ui::clearActiveControl(this);
    capturingExit_ = false;
    if (exitFailure_) {
        // The member is emptied before the throw, so the next click does not find an old failure.
        std::exception_ptr failure = exitFailure_;
        exitFailure_ = nullptr;
        std::rethrow_exception(failure);
    }
}

void TF_Print_Form5::Guarded(const TNotifyEvent& handler, QObject* Sender)
{
    ClearActiveControl();
    // This check stands outside the try block, so a refused click leaves the flag of the running
    // action set. Such a click can arrive while the handler runs an event loop of its own, as a
    // modal window does.
    if (BotaoClicado) ui::abortSilently();
    BotaoClicado = true;
    try {
        if (handler) handler(Sender);
    } catch (...) {
        BotaoClicado = false;
        throw;
    }
    BotaoClicado = false;
}

void TF_Print_Form5::ChamaVisualizaFilho(QObject* Sender) { Guarded(EventoVisualizaFilho, Sender); }

void TF_Print_Form5::ChamaImprimeFilho(QObject* Sender) { Guarded(EventoImprimeFilho, Sender); }

void TF_Print_Form5::bindExit(QWidget* control, std::function<void()> handler)
{
    QObject* filter = ui::onEvent(control, QEvent::FocusOut, [this, handler = std::move(handler)](QEvent* e) {
        const auto reason = static_cast<QFocusEvent*>(e)->reason();
        // Losing the window's activation (a message box, another window) or
        // a pop-up is no leaving of the field.
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return false;
        if (capturingExit_) {
            try {
                handler();
            } catch (...) {
                // Only the first failure is kept; later ones during the same focus change are
                // dropped.
                if (!exitFailure_) exitFailure_ = std::current_exception();
            }
        } else {
            handler();
        }
        return false;
    });
    exitFilters_.push_back(filter);
    // A field destroyed before the form takes its filter with it.
    QObject::connect(filter, &QObject::destroyed, this, [this, filter] { std::erase(exitFilters_, filter); });
}

bool TF_Print_Form5::FormKeyPress(QWidget* focused, QKeyEvent* key)
{
    ui::EnterOptions options;
    options.leaveItemViewsAlone = false;
    return ui::enterAsNextField(this, focused, key, options);
}

void TF_Print_Form5::FormShow() { }

void TF_Print_Form5::B_VisualizaClick(QObject*) { }

void TF_Print_Form5::B_ImprimeClick(QObject*) { }

// Bound directly to B_Sair, so closing neither passes through Guarded nor looks at BotaoClicado.
void TF_Print_Form5::B_SairClick(QObject*) { close(); }

void TF_Print_Form5::ToolButton6Click(QObject*) { close(); }

void TF_Print_Form5::B_ConfiguraClick(QObject*) { ui::execModal(*PrintDialog1); }

void TF_Print_Form5::Preview(QObject*, report::Report* Report)
{
    // The window is freed when Execute returns or throws, so no pointer to it may be kept.
    std::unique_ptr<TF_Preview> F_Preview(new TF_Preview(ui::Application::instance().ownerWidget()));
    F_Preview->Execute(Report);
}

void TF_Print_Form5::showEvent(QShowEvent* e)
{
    // Centres on the first show only; later shows keep the position. With an available area of
    // 1920 by 1040 at the origin and a 481 by 199 frame, the top left corner lands at (719, 420).
    if (!centred_) {
        centred_ = true;
        if (QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen()) {
            QRect g = frameGeometry();
            g.moveCenter(s->availableGeometry().center());
            move(g.topLeft());
        }
    }
    QWidget::showEvent(e);
    // Spontaneous events come from the window system, such as restoring a minimised window, and
    // must not run FormShow again.
    if (!e->spontaneous()) ui::guarded([this] { FormShow(); });
}

// ------------------------------------------------------------ export services

void TF_Print_Form5::exportar_excel2(db::Query* Q_Registro, const std::string& caminho)
{
    exportador_->exportar_excel2(Q_Registro, caminho);
}

void TF_Print_Form5::exportar_excel(db::Query* Q_Registro, const std::string& caminho, int32_t NumeroTotalColunas)
{
    exportador_->exportar_excel(Q_Registro, caminho, NumeroTotalColunas);
}

void TF_Print_Form5::exportar_pdf(report::Report* ppRelatorio, const std::string& caminho)
{
    exportador_->exportar_pdf(ppRelatorio, caminho);
}

void TF_Print_Form5::exportar_relatorio(db::Query* Q_Registro, report::Report* ppRelatorio, int32_t NumeroTotalColunas)
{
    F_RelatorioExportar = new TF_RelatorioExportar(ui::Application::instance().ownerWidget());
    // janela owns the window; F_RelatorioExportar only refers to it while it is open and is null
    // again on both ways out.
    std::unique_ptr<TF_RelatorioExportar> janela(F_RelatorioExportar);
    janela->Q_Registro = Q_Registro;
    janela->ppRelatorio = ppRelatorio;
    janela->NumeroTotalColunas = NumeroTotalColunas;
    try {
        ui::execModal(*janela);
    } catch (...) {
        F_RelatorioExportar = nullptr;
        throw;
    }
    janela.reset();
    F_RelatorioExportar = nullptr;
}

sheet::Workbook& TF_Print_Form5::XLS() { return exportador_->XLS(); }

void TF_Print_Form5::AbrePlanilha(const std::string& arquivo) { exportador_->AbrePlanilha(arquivo); }

// This and the neighbouring accessors return references obtained from the exporter, which goes
// with the form, so do not keep them longer than the form.
const sheet::Launch& TF_Print_Form5::ultimaAberturaPadrao() const { return exportador_->ultimaAberturaPadrao(); }

const sheet::Launch& TF_Print_Form5::ultimaAberturaCalc() const { return exportador_->ultimaAberturaCalc(); }

const std::string& TF_Print_Form5::ultimoDocumentoCalc() const { return exportador_->ultimoDocumentoCalc(); }
