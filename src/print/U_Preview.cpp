/*
 * Shows a report in a modal window with page navigation, zoom, text search, printing and, when the
 * caller allows it, export to a spreadsheet. The constructor builds the widgets and then wires
 * their signals to the handlers; Execute attaches the caller's report to the viewer and runs the
 * window. Opening the window does not itself lay the pages out: that happens when the page box
 * first takes the focus. From then on the viewer holds the current page and status, and its
 * signals bring the page box and the status line up to date. PermitePlanilha and PermiteDetalhe
 * hand in callbacks that outlast a single Execute.
 */
#include "print/U_Preview.h"

#include "kit/NumEdit.h"
#include "print/Exportador.h"
#include "print/ProgressoRelatorio.h"
#include "report/report.h"
#include "report/viewer.h"
#include "ui/application.h"
#include "ui/fit.h"
#include "ui/guard.h"
#include "ui/language.h"
#include "ui/messages.h"
#include "ui/modal.h"
#include "ui/progress.h"
#include "ui/translator.h"
#include "ui/wait_cursor.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QShowEvent>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// The zoom box's items, in order.
const char* const kZoomItems[] = {
    "Largura da Página", "Página Inteira", "Tamanho Normal", "10%", "25%", "50%", "75%", "100%", "150%",
};

// A pointSize of 0 keeps the size of the base font; only a positive one replaces it.
QFont boldFont(const QFont& base, int pointSize = 0)
{
    QFont f = base;
    f.setBold(true);
    if (pointSize > 0) f.setPointSize(pointSize);
    return f;
}

// The parent owns the button. NoFocus matters: a click leaves the focus where it was, so using the
// tool bar neither fires NumEdit1Exit nor takes the scrolling keys away from the page box.
QToolButton* toolBarButton(QWidget* parent, const char* name, const QString& caption, const QString& hint,
                           QStyle::StandardPixmap glyph)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(caption);
    b->setToolTip(hint);
    b->setIcon(parent->style()->standardIcon(glyph));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setAutoRaise(true);
    b->setFixedSize(65, 50);
    b->setFocusPolicy(Qt::NoFocus);
    b->setFont(boldFont(b->font()));
    QPalette pal = b->palette();
    pal.setColor(QPalette::ButtonText, QColor(0, 0, 128));
    b->setPalette(pal);
    return b;
}

// Small icon-only variant for the groups; like the tool bar buttons it refuses the focus, so
// paging by mouse leaves the page box active.
QToolButton* speedButton(QWidget* parent, const char* name, const QString& hint, QStyle::StandardPixmap glyph)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    b->setIcon(parent->style()->standardIcon(glyph));
    b->setFixedSize(25, 25);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// Sunken box of fixed size; its contents are placed with move(), since it gets no layout.
QFrame* group(QWidget* parent, const char* name, int w, int h)
{
    auto* f = new QFrame(parent);
    f->setObjectName(QString::fromLatin1(name));
    f->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    f->setFixedSize(w, h);
    return f;
}

// Without a layout nothing sizes the label, so adjustSize() fits it to its text after the move.
QLabel* titleLabel(QWidget* parent, const char* name, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, QColor(0, 0, 128));
    l->setPalette(pal);
    l->move(6, 3);
    l->adjustSize();
    return l;
}

} // namespace

// BindHandlers connects the widgets that BuildLayout creates, so the two calls cannot change
// places; ui::keepTextsFitting comes last, when the child widgets exist.
TF_Preview::TF_Preview(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("F_Preview"));
    setWindowTitle(QStringLiteral("Visualização"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPointSize(8);
    setFont(f);
    resize(979, 692);
    BuildLayout();
    BindHandlers();
    ui::keepTextsFitting(this);
}

TF_Preview::~TF_Preview()
{
    // The translator was given B_Planilha, a child widget that the base class deletes after this
    // body, so it goes first.
    siLang_.reset();
    // Focus and viewer notifications during destruction must not reach the
    // handlers of a window that is going away.
    NumEdit1->OnEnter = nullptr;
    NumEdit1->OnExit = nullptr;
    NumEdit1->OnKeyDown = nullptr;
    // Cut before the report is detached, so that whatever the viewer signals in setReport(nullptr)
    // finds no handler.
    disconnect(ppViewer1, nullptr, this, nullptr);
    ppViewer1->setReport(nullptr);
}

// Creates the child widgets and actions, parented to the window or to one of its panels, so Qt
// deletes them with it. Signals are not connected here, so the initial values set along the way
// run no handler.
void TF_Preview::BuildLayout()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Tool bar across the top, with a line under it.
    ToolBar1 = new QFrame(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setFixedHeight(55);
    auto* bar = new QHBoxLayout(ToolBar1);
    bar->setContentsMargins(2, 2, 2, 2);
    bar->setSpacing(0);
    B_Sair = toolBarButton(ToolBar1, "B_Sair", QStringLiteral("&Sair"), QStringLiteral("Fechar a janela"),
                           QStyle::SP_DialogCloseButton);
    B_Imprime = toolBarButton(ToolBar1, "B_Imprime", QStringLiteral("&Imprime"), QStringLiteral("Imprimir o relatório"),
                              QStyle::SP_DialogSaveButton);
    ToolButton7 = new QFrame(ToolBar1);
    ToolButton7->setObjectName(QStringLiteral("ToolButton7"));
    ToolButton7->setFrameStyle(QFrame::VLine | QFrame::Sunken);
    ToolButton7->setFixedWidth(8);

    Panel4 = new QFrame(ToolBar1);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    // Wide enough for the three groups placed by hand with gaps of 5 pixels: 0 to 155, 160 to 298
    // and 303 to 538. Widening a group means moving those to its right and enlarging this panel.
    Panel4->setFixedSize(543, 50);

    // Page navigation.
    Panel2 = group(Panel4, "Panel2", 155, 49);
    Panel2->move(0, 0);
    Label2 = titleLabel(Panel2, "Label2", QStringLiteral("Paginação"));
    SpeedButton3 = speedButton(Panel2, "SpeedButton3", QStringLiteral("Primeira página"), QStyle::SP_MediaSkipBackward);
    SpeedButton4 = speedButton(Panel2, "SpeedButton4", QStringLiteral("Página anterior"), QStyle::SP_MediaSeekBackward);
    NumEdit1 = new TNumEdit(Panel2);
    NumEdit1->setObjectName(QStringLiteral("NumEdit1"));
    NumEdit1->SetDecimals(0);
    NumEdit1->SetShowSeparator(true);
    NumEdit1->SetAlignment(TNumEdit::taCenter);
    NumEdit1->setFont(boldFont(NumEdit1->font(), 10));
    NumEdit1->setToolTip(QStringLiteral("Ir para a página ..."));
    NumEdit1->setFixedSize(34, 24);
    NumEdit1->SetValue(1);
    SpeedButton5 = speedButton(Panel2, "SpeedButton5", QStringLiteral("Próxima página"), QStyle::SP_MediaSeekForward);
    SpeedButton6 = speedButton(Panel2, "SpeedButton6", QStringLiteral("Última página"), QStyle::SP_MediaSkipForward);
    SpeedButton3->move(4, 20);
    SpeedButton4->move(30, 20);
    NumEdit1->move(59, 21);
    SpeedButton5->move(97, 20);
    SpeedButton6->move(123, 20);

    // Zoom.
    Panel3 = group(Panel4, "Panel3", 138, 49);
    Panel3->move(160, 0);
    Label3 = titleLabel(Panel3, "Label3", QStringLiteral("Zoom"));
    ComboBox1 = new QComboBox(Panel3);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(false);
    // ComboBox1Change finds the chosen item by comparing its text with this same table, so the
    // texts in the box must stay equal to those in kZoomItems.
    for (const char* item : kZoomItems) ComboBox1->addItem(QString::fromUtf8(item));
    ComboBox1->setToolTip(QStringLiteral("Zoom"));
    ComboBox1->setFixedWidth(124);
    ComboBox1->move(7, 21);

    // Text search.
    Panel5 = group(Panel4, "Panel5", 235, 49);
    Panel5->move(303, 0);
    Label5 = titleLabel(Panel5, "Label5", QStringLiteral("Localizar"));
    EdtLocalizar = new QLineEdit(Panel5);
    EdtLocalizar->setObjectName(QStringLiteral("EdtLocalizar"));
    EdtLocalizar->setToolTip(QStringLiteral("Texto a localizar no relatório"));
    EdtLocalizar->setClearButtonEnabled(true);
    EdtLocalizar->setFixedSize(160, 24);
    EdtLocalizar->move(7, 21);
    B_LocalizarAnterior =
        speedButton(Panel5, "B_LocalizarAnterior", QStringLiteral("Localizar anterior (Shift+F3)"), QStyle::SP_ArrowUp);
    B_LocalizarProximo =
        speedButton(Panel5, "B_LocalizarProximo", QStringLiteral("Localizar próximo (F3)"), QStyle::SP_ArrowDown);
    B_LocalizarAnterior->move(172, 20);
    B_LocalizarProximo->move(199, 20);
    B_Navegacao =
        toolBarButton(ToolBar1, "B_Navegacao", QStringLiteral("&Estrutura"),
                      QStringLiteral("Mostrar a estrutura e as miniaturas das páginas"), QStyle::SP_FileDialogListView);
    B_Navegacao->setCheckable(true);
    B_Navegacao->setFixedWidth(75);

    bar->addWidget(B_Sair);
    bar->addWidget(B_Imprime);
    bar->addWidget(ToolButton7);
    bar->addWidget(Panel4);
    bar->addWidget(B_Navegacao);
    B_Planilha = toolBarButton(ToolBar1, "B_Planilha", QStringLiteral("&Planilha"),
                               QStringLiteral("Exportar o relatório para planilha"), QStyle::SP_FileDialogDetailedView);
    // Stays hidden until PermitePlanilha receives a function that writes the workbook.
    B_Planilha->setVisible(false);
    bar->addWidget(B_Planilha);
    bar->addStretch(1);

    SaveDialog1 = new QFileDialog(this);
    SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));
    SaveDialog1->setWindowTitle(QStringLiteral("Exportar o relatório para planilha"));
    SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog1->setOption(QFileDialog::DontUseNativeDialog, true);
    SaveDialog1->setNameFilter(QStringLiteral("Planilha (*.xlsx)"));
    // Completes a name typed without an extension: "vendas" becomes "vendas.xlsx".
    SaveDialog1->setDefaultSuffix(QStringLiteral("xlsx"));
    exportador_ = std::make_unique<Exportador>(this);
    // The new button's texts follow the module's language.
    siLang_ = std::make_unique<ui::FormTranslator>(this);
    // The texts come in the order Portuguese, Spanish, English, here and in the hint below.
    siLang_->addCaption(B_Planilha, ui::Translations{"&Planilha", "&Planilla", "&Spreadsheet"});
    siLang_->addHint(B_Planilha,
                     ui::Translations{"Exportar o relatório para planilha", "Exportar el informe a una planilla",
                                      "Export the report to a spreadsheet"});
    root->addWidget(ToolBar1);

    auto* line = new QFrame(this);
    line->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    root->addWidget(line);

    // The page viewer between the tool bar and the status line.
    // Beside the pages: the outline and the thumbnails.
    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    // Created before the outline and the thumbnails because both take the viewer in their
    // constructors.
    ppViewer1 = new report::Viewer(Splitter1);
    ppViewer1->setObjectName(QStringLiteral("ppViewer1"));
    ppViewer1->setZoomSetting(report::Viewer::ZoomSetting::PageWidth);
    PageControlNavegacao = new QTabWidget(Splitter1);
    PageControlNavegacao->setObjectName(QStringLiteral("PageControlNavegacao"));
    TreeEstrutura = new report::OutlineView(ppViewer1, PageControlNavegacao);
    TreeEstrutura->setObjectName(QStringLiteral("TreeEstrutura"));
    ListaMiniaturas = new report::ThumbnailView(ppViewer1, PageControlNavegacao);
    ListaMiniaturas->setObjectName(QStringLiteral("ListaMiniaturas"));
    PageControlNavegacao->addTab(TreeEstrutura, QStringLiteral("Estrutura"));
    PageControlNavegacao->addTab(ListaMiniaturas, QStringLiteral("Miniaturas"));
    // A QSplitter adds children in the order they are created, which puts the viewer at 0 and the
    // tabs at 1. This moves the tabs to the left, and the stretch factors and sizes below count on
    // the new order.
    Splitter1->insertWidget(0, PageControlNavegacao);
    Splitter1->setStretchFactor(0, 0);
    // Extra width goes to the pages, while the side panel keeps its own.
    Splitter1->setStretchFactor(1, 1);
    // 200 + 779 = 979, the width the constructor gives the window.
    Splitter1->setSizes({200, 779});
    root->addWidget(Splitter1, 1);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(15);
    auto* status = new QHBoxLayout(Panel1);
    status->setContentsMargins(4, 0, 4, 0);
    L_Status = new QLabel(QStringLiteral("..."), Panel1);
    L_Status->setObjectName(QStringLiteral("L_Status"));
    L_Status->setProperty(ui::kKeepSize, true); // the viewer's status, not a caption
    L_Status->setFont(boldFont(L_Status->font()));
    QPalette pal = L_Status->palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    L_Status->setPalette(pal);
    status->addWidget(L_Status, 1);
    root->addWidget(Panel1);

    // The page box is the first control that takes the focus.
    setTabOrder(NumEdit1, ComboBox1);
    // Each call places its second widget right after its first, so the pairs form one chain and
    // have to run in this order.
    setTabOrder(ComboBox1, EdtLocalizar);
    setTabOrder(EdtLocalizar, ppViewer1);
    setTabOrder(ppViewer1, PageControlNavegacao);
    setTabOrder(PageControlNavegacao, TreeEstrutura);
    setTabOrder(TreeEstrutura, ListaMiniaturas);

    // The window's pop-up menu; its shortcuts work anywhere in the window.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Imprime1 = PopupMenu1->addAction(QStringLiteral("Imprime"));
    Imprime1->setObjectName(QStringLiteral("Imprime1"));
    Imprime1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    PopupMenu1->addSeparator();
    Irparapgina1 = PopupMenu1->addAction(QStringLiteral("Ir para página ..."));
    Irparapgina1->setObjectName(QStringLiteral("Irparapgina1"));
    Irparapgina1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    Zoom1 = PopupMenu1->addAction(QStringLiteral("Zoom"));
    Zoom1->setObjectName(QStringLiteral("Zoom1"));
    Zoom1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    PopupMenu1->addSeparator();
    Sair1 = PopupMenu1->addAction(QStringLiteral("Sair"));
    Sair1->setObjectName(QStringLiteral("Sair1"));
    // A window shortcut is matched before the dialog handles the key itself, so Esc closes through
    // Sair1Click and B_Sair, like the button.
    Sair1->setShortcut(QKeySequence(Qt::Key_Escape));
    for (QAction* a : {Imprime1, Irparapgina1, Zoom1, Sair1}) {
        a->setShortcutContext(Qt::WindowShortcut);
        // Adding the action to the window as well keeps its shortcut working while the pop-up menu
        // is closed.
        addAction(a);
    }
    setContextMenuPolicy(Qt::CustomContextMenu);

    // Search shortcuts, outside the pop-up menu.
    Localizar1 = new QAction(QStringLiteral("Localizar"), this);
    Localizar1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    LocalizarProximo1 = new QAction(QStringLiteral("Localizar próximo"), this);
    LocalizarProximo1->setShortcut(QKeySequence(Qt::Key_F3));
    LocalizarAnterior1 = new QAction(QStringLiteral("Localizar anterior"), this);
    LocalizarAnterior1->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3));
    for (QAction* a : {Localizar1, LocalizarProximo1, LocalizarAnterior1}) {
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
    }
}

// Handlers run inside ui::guarded, so an exception from one of them does not escape into Qt's
// event loop.
void TF_Preview::BindHandlers()
{
    connect(B_Sair, &QToolButton::clicked, this, [this] { ui::guarded([this] { B_SairClick(); }); });
    connect(B_Imprime, &QToolButton::clicked, this, [this] { ui::guarded([this] { B_ImprimeClick(); }); });
    connect(SpeedButton3, &QToolButton::clicked, this, [this] { ui::guarded([this] { SpeedButton3Click(); }); });
    connect(SpeedButton4, &QToolButton::clicked, this, [this] { ui::guarded([this] { SpeedButton4Click(); }); });
    connect(SpeedButton5, &QToolButton::clicked, this, [this] { ui::guarded([this] { SpeedButton5Click(); }); });
    connect(SpeedButton6, &QToolButton::clicked, this, [this] { ui::guarded([this] { SpeedButton6Click(); }); });

    // TNumEdit runs its callbacks inside ui::guarded itself.
    NumEdit1->OnEnter = [this](TNumEdit* s) { NumEdit1Enter(s); };
    NumEdit1->OnExit = [this](TNumEdit* s) { NumEdit1Exit(s); };
    NumEdit1->OnKeyDown = [this](TNumEdit* s, int& key, Qt::KeyboardModifiers shift) {
        NumEdit1KeyDown(s, key, shift);
    };

    // activated comes only from a choice by the user, not from setCurrentIndex, so the reset in
    // FormShow neither changes the zoom nor moves the focus. It also comes when the same item is
    // chosen again.
    connect(ComboBox1, &QComboBox::activated, this, [this](int) { ui::guarded([this] { ComboBox1Change(); }); });
    connect(ppViewer1, &report::Viewer::pageChanged, this,
            [this](int) { ui::guarded([this] { ppViewer1PageChange(); }); });
    connect(ppViewer1, &report::Viewer::statusTextChanged, this,
            [this](const QString&) { ui::guarded([this] { ppViewer1StatusChange(); }); });

    connect(Imprime1, &QAction::triggered, this, [this] { ui::guarded([this] { Imprime1Click(); }); });
    connect(Irparapgina1, &QAction::triggered, this, [this] { ui::guarded([this] { Irparapgina1Click(); }); });
    connect(Zoom1, &QAction::triggered, this, [this] { ui::guarded([this] { Zoom1Click(); }); });
    connect(Sair1, &QAction::triggered, this, [this] { ui::guarded([this] { Sair1Click(); }); });
    connect(B_Planilha, &QToolButton::clicked, this, [this] { ui::guarded([this] { B_PlanilhaClick(); }); });
    // toggled also follows setChecked, so showEvent moves the panel through here whenever the
    // state really changes.
    connect(B_Navegacao, &QToolButton::toggled, this,
            [this](bool on) { ui::guarded([this, on] { PageControlNavegacao->setVisible(on); }); });
    connect(EdtLocalizar, &QLineEdit::returnPressed, this, [this] { ui::guarded([this] { Localiza(true); }); });
    connect(B_LocalizarProximo, &QToolButton::clicked, this, [this] { ui::guarded([this] { Localiza(true); }); });
    connect(B_LocalizarAnterior, &QToolButton::clicked, this, [this] { ui::guarded([this] { Localiza(false); }); });
    connect(LocalizarProximo1, &QAction::triggered, this, [this] { ui::guarded([this] { Localiza(true); }); });
    connect(LocalizarAnterior1, &QAction::triggered, this, [this] { ui::guarded([this] { Localiza(false); }); });
    connect(Localizar1, &QAction::triggered, this, [this] {
        ui::guarded([this] {
            EdtLocalizar->setFocus(Qt::ShortcutFocusReason);
            EdtLocalizar->selectAll();
        });
    });
    // What was found belongs to the old text, so any edit clears it.
    connect(EdtLocalizar, &QLineEdit::textChanged, this, [this] { ui::guarded([this] { ppViewer1->clearFound(); }); });
    // The places of the page that open what lies behind them.
    connect(ppViewer1, &report::Viewer::areaActivated, this, [this](const report::PageArea& area) {
        ui::guarded([&] {
            // Empty unless PermiteDetalhe was given a function; activating an area then does
            // nothing.
            if (abreDetalhe_) abreDetalhe_(area);
        });
    });
    connect(ppViewer1, &report::Viewer::areaHovered, this, [this](bool over) {
        ui::guarded([&] {
            // Over an area the hint replaces the status. On leaving, the text is read again from
            // the viewer rather than restored from a copy, so a status that changed in the
            // meantime is not lost. With no hint the status simply stays.
            L_Status->setText(over && !dicaDetalhe_.empty() ? QString::fromStdString(dicaDetalhe_)
                                                            : ppViewer1->statusText());
        });
    });
    // The position arrives in window coordinates, while popup() wants screen coordinates.
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { ui::guarded([&] { PopupMenu1->popup(mapToGlobal(pos)); }); });
}

// Blocks until the window closes. The window does not take ownership of the report, which stays
// attached after the return, until another Execute or the destructor replaces it.
void TF_Preview::Execute(report::Report* Report)
{
    ppViewer1->setReport(Report);
    // Adds the maximized flag to the present state instead of overwriting the other flags.
    setWindowState(windowState() | Qt::WindowMaximized);
    ui::execModal(*this);
}

void TF_Preview::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // The outline and the thumbnails take room from the page: shown at
    // first only where the window is wide enough to spare it.
    if (!e->spontaneous()) {
        // At the constructor's width of 979 the panel starts hidden; at 1366 it starts open.
        B_Navegacao->setChecked(width() >= 1000);
        // Needed besides the toggled handler: the button starts unchecked, so setChecked(false)
        // changes nothing and emits nothing, and the panel would stay visible in a narrow window.
        PageControlNavegacao->setVisible(B_Navegacao->isChecked());
    }
    // Spontaneous show events come from the window system, for example when a minimized window is
    // restored. Letting them through would reset Executed and have the report laid out again.
    if (!e->spontaneous()) ui::guarded([this] { FormShow(); });
}

void TF_Preview::FormShow()
{
    // Rearms NumEdit1Enter, so the next entry into the page box lays out the report of this
    // showing.
    Executed = false;
    // Matches the viewer's initial zoom; selecting it changes nothing else.
    ComboBox1->setCurrentIndex(0);
}

void TF_Preview::B_SairClick() { close(); }

// Prints the attached report and then puts the screen back as it was, whether the job ends, fails
// or is cancelled. Page and scroll positions are therefore read before printing starts.
void TF_Preview::B_ImprimeClick()
{
    report::Report* r = ppViewer1->report();
    if (!r) return;
    // Printing to a file offers a name in a folder that exists.
    if (r->printFileName.empty())
        r->printFileName =
            QDir(QString::fromStdString(ui::documentsFolder())).filePath(QStringLiteral("Report.pdf")).toStdString();
    // Printing lays the pages out again, which takes them off the screen:
    // afterwards the page shown before comes back, where it was scrolled.
    const int page = ppViewer1->currentPage();
    const int top = ppViewer1->verticalScrollBar()->value();
    const int left = ppViewer1->horizontalScrollBar()->value();
    auto showAgain = [&] {
        // Page 0 means there was no page to return to; a different report in the viewer means the
        // saved position no longer applies.
        if (page == 0 || ppViewer1->report() != r) return;
        // Pages still prepared are handed straight to the viewer; only otherwise does the report
        // have to be generated again for the screen.
        if (r->prepared())
            ppViewer1->reportGenerated(*r);
        else
            r->printTo(report::DeviceType::Screen);
        // The page comes before the scroll bars: a bar limits its value to its current range,
        // which depends on the page shown.
        ppViewer1->gotoPage(page);
        ppViewer1->verticalScrollBar()->setValue(top);
        ppViewer1->horizontalScrollBar()->setValue(left);
    };
    try {
        // Page by page under a progress of its own: Cancelar aborts the job.
        ui::Progress progresso(this);
        // Declared after progresso, to which it refers, so it is destroyed first. Both are gone
        // when the try block ends, before showAgain runs.
        ProgressoRelatorio paginas(*r, progresso);
        ppViewer1->print();
    } catch (...) {
        // The view is restored first and the same exception then goes on to ui::guarded in the
        // caller.
        showAgain();
        throw;
    }
    showAgain();
}

// The navigation buttons only move the viewer; the number in the page box follows through
// pageChanged.
void TF_Preview::SpeedButton3Click() { ppViewer1->firstPage(); }
void TF_Preview::SpeedButton4Click() { ppViewer1->priorPage(); }
void TF_Preview::SpeedButton5Click() { ppViewer1->nextPage(); }
void TF_Preview::SpeedButton6Click() { ppViewer1->lastPage(); }

// Does the first layout of a showing. Since the page box heads the tab order, this normally runs
// as the window opens; later entries find Executed set and do nothing.
void TF_Preview::NumEdit1Enter(TNumEdit*)
{
    if (!Executed) {
        // Pages the caller has just counted (under its progress) are shown
        // as they are: the viewer took them when the report was attached.
        report::Report* r = ppViewer1->report();
        // Both conditions are needed to skip the layout: with PaginasContadas set but the report
        // no longer prepared, the pages are generated after all.
        if (r && !(PaginasContadas && r->prepared())) r->printToDevices();
        // The count serves one showing only; the next one lays out again unless the caller sets
        // the flag anew.
        PaginasContadas = false;
        // Set after the layout, so if that throws, the next entry into the box tries again.
        Executed = true;
    }
}

// Runs on leaving the box and, through NumEdit1KeyDown, on Enter.
void TF_Preview::NumEdit1Exit(TNumEdit*)
{
    // The page number as a whole number.  The value comes through the box's
    // digit filter, so an empty or lone "-" text is page 0 instead of a
    // conversion error; the viewer goes to the nearest page it has.
    const long double v = std::trunc(NumEdit1->Value());
    // Limited before the cast, because converting a value outside the range of int is undefined.
    // 3000000000 becomes INT_MAX, and 3.9 was already cut to 3.
    const int page = v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
    // With 99 typed in a report of 12 pages the viewer goes to 12. If it was on 12 already, no
    // page change would correct the box, hence the check that follows.
    ppViewer1->gotoPage(page);
    // A number the viewer could not go to shows the page it stayed on.
    if (ppViewer1->currentPage() > 0 && ppViewer1->currentPage() != page) NumEdit1->SetValue(ppViewer1->currentPage());
}

// For a range of 1200 and a visible height of 500 the bottom is 700; for a range of 400 the
// difference is -100 and the result 0.
int TF_Preview::ScrollBottom() const
{
    // Position of the vertical bar at the bottom of the page.  When the whole
    // page fits the scroll area there is nothing to scroll: the bottom is 0.
    return std::max(0, ppViewer1->scrollRange() - ppViewer1->visibleHeight());
}

// Lets the keyboard scroll and turn pages while the focus stays in the page box.
void TF_Preview::NumEdit1KeyDown(TNumEdit*, int& Key, Qt::KeyboardModifiers Shift)
{
    // The key is never swallowed: the page box receives it as well.
    QScrollBar* v = ppViewer1->verticalScrollBar();
    QScrollBar* h = ppViewer1->horizontalScrollBar();
    // The keypad flag is masked out so that Ctrl+Home and Ctrl+End on the numeric keypad count
    // too. Ctrl together with Shift does not, and only scrolls.
    const bool ctrlOnly = (Shift & ~Qt::KeypadModifier) == Qt::ControlModifier;
    switch (Key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: NumEdit1Exit(NumEdit1); break;
    case Qt::Key_PageUp:
        if (v->value() != 0) {
            // The bar stops at its minimum: from 30 with a step of 20, 30 - 200 gives 0, and the
            // next PageUp turns the page.
            v->setValue(v->value() - 10 * v->singleStep());
        } else {
            ppViewer1->priorPage();
            // Evaluated after priorPage, so it is the bottom of the page now shown, and reading
            // backwards continues from there.
            v->setValue(ScrollBottom());
        }
        break;
    case Qt::Key_PageDown:
        // On a page that fits the window both sides are 0, so the first PageDown already turns the
        // page.
        if (v->value() != ScrollBottom()) {
            v->setValue(v->value() + 10 * v->singleStep());
        } else {
            ppViewer1->nextPage();
            v->setValue(0);
        }
        break;
    case Qt::Key_End:
        if (ctrlOnly)
            ppViewer1->lastPage();
        else
            v->setValue(ScrollBottom());
        break;
    case Qt::Key_Home:
        if (ctrlOnly)
            ppViewer1->firstPage();
        else
            v->setValue(0);
        break;
    case Qt::Key_Left: h->setValue(h->value() - h->singleStep()); break;
    case Qt::Key_Up: v->setValue(v->value() - v->singleStep()); break;
    case Qt::Key_Right: h->setValue(h->value() + h->singleStep()); break;
    case Qt::Key_Down: v->setValue(v->value() + v->singleStep()); break;
    default: break;
    }
}

// Turns the chosen text into its position in kZoomItems; a text not in the table leaves index at
// -1 and the zoom as it is.
void TF_Preview::ComboBox1Change()
{
    using Zoom = report::Viewer::ZoomSetting;
    const QString text = ComboBox1->currentText();
    int index = -1;
    for (int i = 0; i < int(std::size(kZoomItems)); ++i) {
        if (text == QString::fromUtf8(kZoomItems[i])) {
            index = i;
            break;
        }
    }
    // Runs parallel to kZoomItems and must keep its order and length. Positions 0 and 1 are
    // fillers for the two fitted modes; "Tamanho Normal" at 2 gives 100 and "75%" at 6 gives 75.
    static const int kPercent[] = {0, 0, 100, 10, 25, 50, 75, 100, 150};
    if (index == 0)
        ppViewer1->setZoomSetting(Zoom::PageWidth);
    else if (index == 1)
        ppViewer1->setZoomSetting(Zoom::WholePage);
    else if (index >= 2)
        ppViewer1->setZoomPercentage(kPercent[index]);
    // Gives the arrow and page keys back to scrolling; in the combo box they would change the
    // selection.
    NumEdit1->setFocus(Qt::OtherFocusReason);
}

// Keeps the box in step however the page was changed: buttons, keys, search or side panel.
void TF_Preview::ppViewer1PageChange() { NumEdit1->SetValue(ppViewer1->currentPage()); }

// Also replaces a hint or a "not found" message, which last only until the viewer's next status.
void TF_Preview::ppViewer1StatusChange() { L_Status->setText(ppViewer1->statusText()); }

// Going through click() makes the menu item and its shortcut obey the button: while B_Imprime is
// disabled they do nothing.
void TF_Preview::Imprime1Click() { B_Imprime->click(); }
void TF_Preview::Irparapgina1Click() { NumEdit1->setFocus(Qt::ShortcutFocusReason); }
void TF_Preview::Zoom1Click() { ComboBox1->setFocus(Qt::ShortcutFocusReason); }
void TF_Preview::Sair1Click() { B_Sair->click(); }

// The function receives the path chosen by the user and is kept for later showings; passing an
// empty one hides the button again.
void TF_Preview::PermitePlanilha(std::function<void(const std::string&)> grava)
{
    gravaPlanilha_ = std::move(grava);
    // Tests the member, since the parameter has already been moved from.
    B_Planilha->setVisible(bool(gravaPlanilha_));
}

// Makes areas of the page clickable: abre receives the activated area and dica is the status text
// while the mouse is over one. An empty abre turns picking off.
void TF_Preview::PermiteDetalhe(std::function<void(const report::PageArea&)> abre, std::string dica)
{
    abreDetalhe_ = std::move(abre);
    dicaDetalhe_ = std::move(dica);
    ppViewer1->setPicking(bool(abreDetalhe_));
}

void TF_Preview::B_PlanilhaClick()
{
    if (!gravaPlanilha_) return;
    // Cancelling the dialog ends here, with nothing written.
    if (ui::execModal(*SaveDialog1) != QDialog::Accepted) return;
    const QStringList escolhidos = SaveDialog1->selectedFiles();
    if (escolhidos.isEmpty() || escolhidos.first().isEmpty()) return;
    const std::string caminho = escolhidos.first().toStdString();
    {
        // The inner block restores the cursor before OfereceAbrir runs. If writing throws, the
        // cursor is restored as well and the file is not offered.
        ui::WaitCursor espera(this);
        gravaPlanilha_(caminho);
    }
    exportador_->OfereceAbrir(caminho);
}

// Searches forward when proximo is true, otherwise backward.
void TF_Preview::Localiza(bool proximo)
{
    // Spaces around the text are not searched for, and a text of spaces alone starts no search.
    const QString texto = EdtLocalizar->text().trimmed();
    if (texto.isEmpty()) return;
    // The message goes straight to the label, so the viewer's own status text is untouched.
    if (!ppViewer1->findText(texto, proximo))
        L_Status->setText(QStringLiteral("Texto não encontrado: \"%1\"").arg(texto));
}
