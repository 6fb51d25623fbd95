/*
 * Runs one dialog in two modes: naming a set of filters to save, or choosing a saved one to open
 * or delete. The constructor builds just the widgets its mode needs, and the other methods tell
 * the modes apart by modo_ or by which pointers are null. Changes of selection or of the date
 * option lead to MostraConteudo, which refreshes the preview. B_OKClick validates and accepts; it
 * neither writes nor loads the set, so the caller reads Nome and DatasRelativas after acceptance.
 * Deletion, by contrast, happens here at once.
 */
#include "reports/U_FiltrosSalvos.h"

#include "reports/FiltrosSalvos.h"
#include "ui/bind.h"
#include "ui/guard.h"
#include "ui/language.h"
#include "ui/messages.h"
#include "ui/translator.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// The language is looked up at each call, so a message follows the one active when it is shown.
std::string emIdioma(const ui::Translations& t) { return t.forLanguage(ui::activeLanguage()); }

// Why a name cannot be a set's, in the user's language.
std::string motivo(est026::NomeFiltros n)
{
    using est026::NomeFiltros;
    // There is no default case, and a valid name falls through to the empty text at the end. The
    // 80 in the text for a long name is written out, so it has to be kept in step with
    // est026::kMaiorNome, which limits the edit.
    switch (n) {
    case NomeFiltros::Vazio:
        return emIdioma(
            {"Informe o nome dos filtros.", "Informe el nombre de los filtros.", "Give the filters a name."});
    case NomeFiltros::Longo:
        return emIdioma({"O nome dos filtros tem no máximo 80 caracteres.",
                         "El nombre de los filtros tiene como máximo 80 caracteres.",
                         "A filters name has at most 80 characters."});
    case NomeFiltros::Separador:
        return emIdioma({"O nome dos filtros não pode ter \"/\" nem \"\\\".",
                         "El nombre de los filtros no puede tener \"/\" ni \"\\\".",
                         "A filters name cannot hold \"/\" or \"\\\"."});
    case NomeFiltros::Oculto:
        return emIdioma({"O nome dos filtros não pode começar com ponto.",
                         "El nombre de los filtros no puede empezar con punto.",
                         "A filters name cannot begin with a dot."});
    case NomeFiltros::Controle:
        return emIdioma({"O nome dos filtros tem caracteres que não são de texto.",
                         "El nombre de los filtros tiene caracteres que no son de texto.",
                         "A filters name has characters that are not text."});
    case NomeFiltros::Valido: break;
    }
    return {};
}

} // namespace

TF_FiltrosSalvos::TF_FiltrosSalvos(Modo modo, QWidget* parent, std::function<std::string(bool)> conteudo)
    : TF_Single_Form5(parent), modo_(modo), conteudo_(std::move(conteudo))
{
    setObjectName(modo == Modo::Salvar ? QStringLiteral("F_SalvarFiltros") : QStringLiteral("F_AbrirFiltros"));
    setWindowModality(Qt::ApplicationModal);
    resize(460, 380);

    QAction* sair = nullptr;
    // The toolbar holds B_Sair through an action, so that action is found by its widget; the new
    // buttons are added with it as their reference. It stays null if no action matches.
    for (QAction* a : ToolBar1->actions())
        if (ToolBar1->widgetForAction(a) == B_Sair) sair = a;
    B_OK = addToolButton(QStringLiteral("B_OK"), QString(), QString(), sair);
    if (modo == Modo::Abrir)
        B_Excluir = addToolButton(QStringLiteral("B_Excluir"), QStringLiteral("&Excluir"), QString(), sair);

    auto* corpo = new QWidget(ClientArea);
    auto* l = new QVBoxLayout(corpo);
    l->setContentsMargins(10, 8, 10, 10);
    l->setSpacing(4);
    lblNome = new QLabel(corpo);
    lblNome->setObjectName(QStringLiteral("lblNome"));
    l->addWidget(lblNome);
    if (modo == Modo::Salvar) {
        // cbNome and chkDatasRelativas exist only when saving, lstFiltros and B_Excluir only when
        // opening. Nome and DatasRelativas rely on the null pointers to know which to read.
        cbNome = new QComboBox(corpo);
        cbNome->setObjectName(QStringLiteral("cbNome"));
        cbNome->setEditable(true);
        // Without this, pressing Enter would add the typed text to the drop-down as though it were
        // a saved set.
        cbNome->setInsertPolicy(QComboBox::NoInsert);
        cbNome->lineEdit()->setMaxLength(static_cast<int>(est026::kMaiorNome));
        for (const std::string& n : est026::FiltrosSalvos()) cbNome->addItem(qs(n));
        // An editable combo box selects its first item once filled. Clearing the selection and the
        // text makes the user type or choose a name instead of starting with an existing set to
        // replace.
        cbNome->setCurrentIndex(-1);
        cbNome->setEditText(QString());
        lblNome->setBuddy(cbNome);
        l->addWidget(cbNome);
        chkDatasRelativas = new QCheckBox(corpo);
        chkDatasRelativas->setObjectName(QStringLiteral("chkDatasRelativas"));
        l->addWidget(chkDatasRelativas);
        connect(chkDatasRelativas, &QCheckBox::toggled, this, [this] { ui::guarded([this] { MostraConteudo(); }); });
    } else {
        lstFiltros = new QListWidget(corpo);
        lstFiltros->setObjectName(QStringLiteral("lstFiltros"));
        lblNome->setBuddy(lstFiltros);
        l->addWidget(lstFiltros, 1);
        // The list is still empty when this is connected. It has to be filled after memoConteudo
        // and the buttons exist, because selecting a row runs MostraConteudo, which writes to the
        // memo.
        connect(lstFiltros, &QListWidget::currentRowChanged, this,
                [this] { ui::guarded([this] { MostraConteudo(); }); });
        // Activating an item, by double click or Enter depending on the platform, does the same as
        // the Open button.
        connect(lstFiltros, &QListWidget::itemActivated, this, [this] { ui::guarded([this] { B_OKClick(); }); });
    }
    lblConteudo = new QLabel(corpo);
    lblConteudo->setObjectName(QStringLiteral("lblConteudo"));
    l->addWidget(lblConteudo);
    memoConteudo = new QPlainTextEdit(corpo);
    memoConteudo->setObjectName(QStringLiteral("memoConteudo"));
    memoConteudo->setReadOnly(true);
    memoConteudo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Keeps the Tab key from stopping at the read-only preview, while a click still lets its text
    // be selected and copied.
    memoConteudo->setFocusPolicy(Qt::ClickFocus);
    l->addWidget(memoConteudo, 2);
    ClientLayout->addWidget(corpo, 1);

    siLang_ = std::make_unique<ui::FormTranslator>(this);
    auto& t = *siLang_;
    t.addCaption(B_Sair, {"&Cancela", "&Cancela", "&Cancel"});
    t.addHint(B_Sair, {"Fechar sem escolher", "Cerrar sin elegir", "Close without choosing"});
    if (modo == Modo::Salvar) {
        t.addCaption(this, {"Salvar filtros", "Guardar filtros", "Save filters"});
        t.addCaption(B_OK, {"&Salvar", "&Guardar", "&Save"});
        t.addHint(B_OK,
                  {"Salvar os filtros com este nome", "Guardar los filtros con este nombre",
                   "Save the filters under this name"});
        t.addCaption(lblNome, {"&Nome dos filtros:", "&Nombre de los filtros:", "Filters &name:"});
        t.addCaption(chkDatasRelativas,
                     {"&Datas relativas ao dia da execução (hoje, início do mês...)",
                      "&Fechas relativas al día de la ejecución (hoy, inicio del mes...)",
                      "&Dates relative to the day of the run (today, start of the month...)"});
        t.addCaption(lblConteudo, {"O que será salvo:", "Lo que se guardará:", "What will be saved:"});
    } else {
        t.addCaption(this, {"Abrir filtros", "Abrir filtros", "Open filters"});
        t.addCaption(B_OK, {"&Abrir", "&Abrir", "&Open"});
        t.addHint(B_OK,
                  {"Preencher o painel com estes filtros", "Completar el panel con estos filtros",
                   "Fill the panel with these filters"});
        t.addCaption(B_Excluir, {"&Excluir", "&Eliminar", "&Delete"});
        t.addHint(B_Excluir, {"Excluir estes filtros", "Eliminar estos filtros", "Delete these filters"});
        t.addCaption(lblNome, {"&Filtros salvos:", "&Filtros guardados:", "Saved &filters:"});
        t.addCaption(lblConteudo, {"Conteúdo:", "Contenido:", "Content:"});
    }

    ui::onClicked(B_OK, [this] { B_OKClick(); });
    // The pointer is null when saving, where there is nothing to delete.
    if (B_Excluir) ui::onClicked(B_Excluir, [this] { B_ExcluirClick(); });
    // Comes last because it uses the list, both buttons and, through the selection signal, the
    // memo.
    if (modo == Modo::Abrir) CarregaLista();
    // Needed besides the signals: when saving nothing has been toggled yet, and an empty list
    // selects no row, so the first preview or the notice of no saved filters would not appear.
    MostraConteudo();
}

// Defined here, where FormTranslator is a complete type, because the header only declares it and
// unique_ptr needs the full type to delete it.
TF_FiltrosSalvos::~TF_FiltrosSalvos() = default;

std::string TF_FiltrosSalvos::Nome() const
{
    // A typed name loses its outer spaces, so "  Mensal " becomes "Mensal"; the check, the replace
    // question and the caller all see that form. A name from the list is returned as it stands,
    // since it must match the saved set.
    if (cbNome) return QString(cbNome->currentText()).trimmed().toStdString();
    const QListWidgetItem* i = lstFiltros->currentItem();
    return i ? i->text().toStdString() : std::string();
}

// False when opening, where the check box does not exist.
bool TF_FiltrosSalvos::DatasRelativas() const { return chkDatasRelativas && chkDatasRelativas->isChecked(); }

void TF_FiltrosSalvos::CarregaLista()
{
    lstFiltros->clear();
    for (const std::string& n : est026::FiltrosSalvos()) lstFiltros->addItem(qs(n));
    // Selecting the first set means the buttons enabled below have something to act on. With no
    // sets, both are disabled.
    if (lstFiltros->count() > 0) lstFiltros->setCurrentRow(0);
    B_OK->setEnabled(lstFiltros->count() > 0);
    B_Excluir->setEnabled(lstFiltros->count() > 0);
}

void TF_FiltrosSalvos::MostraConteudo()
{
    if (modo_ == Modo::Salvar) {
        // The text is asked for again at each refresh, so the preview follows the check box.
        // Without a content function it stays blank.
        memoConteudo->setPlainText(conteudo_ ? qs(conteudo_(DatasRelativas())) : QString());
        return;
    }
    const std::string nome = Nome();
    if (nome.empty()) {
        // An empty name has two causes: no sets exist, which gets a notice, or sets exist but none
        // is selected, which leaves the memo blank.
        memoConteudo->setPlainText(
            lstFiltros->count() == 0
                ? qs(emIdioma({"Nenhum filtro salvo.", "Ningún filtro guardado.", "No saved filters."}))
                : QString());
        return;
    }
    // A set that cannot be read shows its error in the preview instead of a message box, so the
    // user can move on to another set or delete this one. Other exceptions pass on to the caller.
    try {
        memoConteudo->setPlainText(qs(est026::LeFiltros(nome)));
    } catch (const est026::ErroFiltros& e) {
        memoConteudo->setPlainText(QString::fromUtf8(e.what()));
    }
}

void TF_FiltrosSalvos::B_OKClick()
{
    const std::string nome = Nome();
    if (modo_ == Modo::Abrir) {
        // Nothing is selected, so the dialog stays open without a message.
        if (nome.empty()) return;
        done(QDialog::Accepted);
        return;
    }
    // The name is validated before it is used to look for an existing set. A refused name shows
    // its reason and returns the focus to the field with the dialog still open.
    const est026::NomeFiltros n = est026::ConfereNomeFiltros(nome);
    if (n != est026::NomeFiltros::Valido) {
        ui::warning(motivo(n));
        cbNome->setFocus();
        return;
    }
    // The question is asked only if the name is taken. An answer other than Yes, closing the box
    // included, returns to the dialog with the typed name kept.
    if (est026::ExisteFiltros(nome) &&
        ui::messageBox(
            QString::fromStdString(emIdioma({"Já existem filtros com o nome \"%1\". Deseja substituí-los?",
                                             "Ya existen filtros con el nombre \"%1\". ¿Desea reemplazarlos?",
                                             "Filters named \"%1\" already exist. Replace them?"}))
                .arg(qs(nome))
                .toStdString(),
            "", ui::MsgIcon::Question, ui::BtnYes | ui::BtnNo) != ui::MsgResult::Yes)
        return;
    done(QDialog::Accepted);
}

void TF_FiltrosSalvos::B_ExcluirClick()
{
    // Copied before the deletion, since reloading the list destroys the item it came from.
    const std::string nome = Nome();
    if (nome.empty()) return;
    if (ui::messageBox(QString::fromStdString(emIdioma({"Excluir os filtros \"%1\"?", "¿Eliminar los filtros \"%1\"?",
                                                        "Delete the filters \"%1\"?"}))
                           .arg(qs(nome))
                           .toStdString(),
                       "", ui::MsgIcon::Question, ui::BtnYes | ui::BtnNo) != ui::MsgResult::Yes)
        return;
    // If the removal raises, the lines below are skipped and the list stays as it was. Otherwise
    // it is read again from the saved sets and the selection returns to the first one, not to the
    // neighbour of the deleted set.
    est026::ExcluiFiltros(nome);
    CarregaLista();
    // After the last set is deleted no row gets selected, so this call is what makes sure the
    // notice of no saved filters is shown.
    MostraConteudo();
}
