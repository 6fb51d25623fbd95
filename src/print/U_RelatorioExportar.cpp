/*
 * Builds the export window on top of the consult form and, on "&Salvar", passes either the query
 * or the report to the window's own exporter. The constructor reorders the inherited tool bar,
 * lays out the format and path fields and finishes with FormCreate, which makes the exporter; the
 * destructor gives it up through FormDestroy. The path can be typed or taken from the file dialog,
 * and the save handler reads it from the edit box either way. Q_Registro and ppRelatorio are used
 * as the opener left them.
 */
#include "print/U_RelatorioExportar.h"

#include "print/Exportador.h"
#include "ui/bind.h"
#include "ui/keys.h"
#include "ui/messages.h"
#include "ui/modal.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

TF_RelatorioExportar* F_RelatorioExportar = nullptr;

TF_RelatorioExportar::TF_RelatorioExportar(QWidget* owner) : TF_Consult_Form5(owner)
{
    setObjectName(QStringLiteral("F_RelatorioExportar"));
    setWindowTitle(QStringLiteral("Exportar"));
    setWindowFlags(windowFlags() | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);

    // Tool bar: Sair, a divider, Salvar; the other consult buttons hidden.
    B_Localiza->setText(QStringLiteral("&Salvar"));
    B_Localiza->setToolTip(QStringLiteral("Salvar"));
    QAction* sair = nullptr;
    QAction* divisor = nullptr;
    // A tool bar wraps each of its widgets in an action, so buttons are found through
    // widgetForAction and hidden through the action; the bar's layout does not follow a hide() on
    // the widget itself.
    for (QAction* a : ToolBar1->actions()) {
        QWidget* w = ToolBar1->widgetForAction(a);
        if (w == B_Sair) sair = a;
        if (w == ToolButton1) divisor = a;
        if (w == b_detalhe || w == b_imprime || w == b_grafico) a->setVisible(false);
    }
    // Both actions are needed for the move; if either was not found, the bar keeps its inherited
    // order.
    if (sair && divisor) {
        QAction* antes = nullptr; // the first button after the tool bar's leading strip
        for (QAction* a : ToolBar1->actions()) {
            if (ToolBar1->widgetForAction(a) != Panel_Separator_1) {
                antes = a;
                break;
            }
        }
        // Each insertion lands directly before `antes`, so Sair has to go first for the divider to
        // end up between it and that button.
        ToolBar1->removeAction(sair);
        ToolBar1->insertAction(antes, sair);
        ToolBar1->removeAction(divisor);
        ToolBar1->insertAction(antes, divisor);
    }

    auto* painel = new QWidget(ClientArea);
    auto* grade = new QGridLayout(painel);
    grade->setContentsMargins(16, 16, 16, 16);
    grade->setHorizontalSpacing(8);
    grade->setVerticalSpacing(10);

    Label1 = new QLabel(QStringLiteral("Formato"), painel);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    cxComboFormaExportar = new QComboBox(painel);
    cxComboFormaExportar->setObjectName(QStringLiteral("cxComboFormaExportar"));
    cxComboFormaExportar->addItems({QStringLiteral("Excel"), QStringLiteral("PDF")});
    cxComboFormaExportar->setFixedWidth(219);

    Label11 = new QLabel(QStringLiteral("Caminho"), painel);
    Label11->setObjectName(QStringLiteral("Label11"));
    Label11->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    caminho = new QLineEdit(painel);
    caminho->setObjectName(QStringLiteral("caminho"));
    caminho->setFixedWidth(331);
    b_arquivo = new QToolButton(painel);
    b_arquivo->setObjectName(QStringLiteral("b_arquivo"));
    b_arquivo->setAutoRaise(true);
    b_arquivo->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    b_arquivo->setFixedSize(23, 22);
    // Without focus of its own, the button leaves the keyboard focus where it was when clicked.
    b_arquivo->setFocusPolicy(Qt::NoFocus);

    grade->addWidget(Label1, 0, 0);
    grade->addWidget(cxComboFormaExportar, 0, 1, 1, 2, Qt::AlignLeft);
    grade->addWidget(Label11, 1, 0);
    grade->addWidget(caminho, 1, 1);
    grade->addWidget(b_arquivo, 1, 2, Qt::AlignLeft);
    // Column 3 and row 2 hold no widget and take all the spare space, so the fields stay at the
    // top left when the window grows.
    grade->setColumnStretch(3, 1);
    grade->setRowStretch(2, 1);
    ClientLayout->addWidget(painel);
    setTabOrder(cxComboFormaExportar, caminho);

    SaveDialog1 = new QFileDialog(this);
    SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));
    SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog1->setOption(QFileDialog::DontUseNativeDialog, true);
    SaveDialog1->setOption(QFileDialog::DontConfirmOverwrite, true);
    SaveDialog1->setDefaultSuffix(QStringLiteral("xlsx"));

    resize(489, 168 + 37);

    ui::onClicked(b_arquivo, [this] { b_arquivoClick(); });
    ui::onShow(this, [this] { FormShow(); });
    FormCreate();
}

// The exporter was given this window, so it goes while the window's own members and base classes
// still exist.
TF_RelatorioExportar::~TF_RelatorioExportar() { FormDestroy(); }

void TF_RelatorioExportar::FormCreate()
{
    TF_Single_Form5::FormCreate();
    exportador_ = std::make_unique<Exportador>(this);
}

// Every showing starts again at "Excel" (index 0); the path is left as it was.
void TF_RelatorioExportar::FormShow() { cxComboFormaExportar->setCurrentIndex(0); }

void TF_RelatorioExportar::FormDestroy() { exportador_.reset(); }

void TF_RelatorioExportar::b_arquivoClick()
{
    if (ui::execModal(*SaveDialog1) == QDialog::Accepted) {
        const QStringList escolhidos = SaveDialog1->selectedFiles();
        // A cancelled dialog never gets here, so the path already in the box survives it.
        if (!escolhidos.isEmpty()) caminho->setText(escolhidos.first());
    }
}

void TF_RelatorioExportar::B_LocalizaClick()
{
    // The inherited step runs before the path is checked, so it also happens when the save then
    // stops for want of a path.
    TF_Consult_Form5::B_LocalizaClick();
    const std::string texto = caminho->text().toStdString();
    if (texto.empty()) {
        ui::messageBox("Não foi informado o caminho para salvar o arquivo. Por favor, verifique!", "",
                       ui::MsgIcon::Information, ui::BtnOk);
        caminho->setFocus();
        return;
    }
    // Index 0 is "Excel", the first item added by the constructor. For "PDF" the extension is
    // appended here: "saida/estoque" is written as "saida/estoque.pdf".
    if (cxComboFormaExportar->currentIndex() != 0)
        exportador_->exportar_pdf(ppRelatorio, texto + ".pdf");
    else
        exportador_->exportar_excel2(Q_Registro, texto);
}
