// The report window's "Filtros": the panel's filters saved as a named set
// and a saved set opened into the panel (reports/FiltrosSalvos.h), in the
// filters-file format of est026-report --filters (reports/EstoqueOpcoes.h).
#include "reports/U_REstoqueFisicoValorizadoQuelmar.h"

#include "data/helpers.h"
#include "kit/DateEdit.h"
#include "reports/EstoqueCampos.h"
#include "reports/EstoqueOpcoes.h"
#include "reports/FiltrosSalvos.h"
#include "reports/U_FiltrosSalvos.h"
#include "ui/bind.h"
#include "ui/guard.h"
#include "ui/keys.h"
#include "ui/language.h"
#include "ui/messages.h"
#include "ui/modal.h"
#include "ui/translator.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QToolBar>

using est026::setTextOf;
using est026::textOf;

namespace {

// Ends the current action once its warning has been shown. As it does not return, nothing after a
// call to it runs.
[[noreturn]] void stop() { ui::abortSilently(); }

// Picks the text for the active language; the callers list them as Portuguese, Spanish, English.
std::string emIdioma(const ui::Translations& t) { return t.forLanguage(ui::activeLanguage()); }

} // namespace

// Builds the button, its menu and the two shortcuts in code, then registers their captions in
// three languages. It needs ToolBar1 and B_Sair to exist already.
void TF_REstoqueFisicoValorizadoQuelmar::MontaFiltros()
{
    // Today's date is reached through a function member, so saving and opening both take it from
    // one replaceable source.
    DiaDaExecucao = [] { return DataHoraServidor(); };
    // "Filtros" before "Sair", its two actions in its menu.
    B_Filtros = new TPrintToolButton(ToolBar1);
    B_Filtros->setObjectName(QStringLiteral("B_Filtros"));
    B_Filtros->setText(QStringLiteral("&Filtros"));
    B_Filtros->setPopupMode(QToolButton::InstantPopup);
    // A toolbar inserts before an action, not before a widget, so the action that holds B_Sair is
    // looked up first. If none is found, sair stays null and Qt puts the button at the end.
    QAction* sair = nullptr;
    for (QAction* a : ToolBar1->actions())
        if (ToolBar1->widgetForAction(a) == B_Sair) sair = a;
    ToolBar1->insertWidget(sair, B_Filtros)->setObjectName(QStringLiteral("B_Filtros_Action"));
    PopupFiltros = new QMenu(this);
    PopupFiltros->setObjectName(QStringLiteral("PopupFiltros"));
    SalvarFiltros1 = PopupFiltros->addAction(QStringLiteral("Salvar filtros…"));
    SalvarFiltros1->setObjectName(QStringLiteral("SalvarFiltros1"));
    SalvarFiltros1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    AbrirFiltros1 = PopupFiltros->addAction(QStringLiteral("Abrir filtros…"));
    AbrirFiltros1->setObjectName(QStringLiteral("AbrirFiltros1"));
    AbrirFiltros1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    for (QAction* a : {SalvarFiltros1, AbrirFiltros1}) {
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a); // the shortcuts work anywhere in the window
    }
    B_Filtros->setMenu(PopupFiltros);
    ui::onTriggered(SalvarFiltros1, [this] { SalvarFiltrosClick(); });
    ui::onTriggered(AbrirFiltros1, [this] { AbrirFiltrosClick(); });
    auto& t = siLang_F_Print_Form5();
    t.addCaption(B_Filtros, {"&Filtros", "&Filtros", "&Filters"});
    t.addHint(B_Filtros,
              {"Salvar os filtros do painel ou abrir filtros salvos",
               "Guardar los filtros del panel o abrir filtros guardados",
               "Save the panel's filters or open saved filters"});
    t.addCaption(SalvarFiltros1, {"&Salvar filtros…", "&Guardar filtros…", "&Save filters…"});
    t.addCaption(AbrirFiltros1, {"&Abrir filtros…", "&Abrir filtros…", "&Open filters…"});
}

// The leading "#" line is part of the saved text, so it counts when AbreFiltros looks up the line
// number of an error. With datasRelativas the dates are written in relation to hoje, and reading
// them back needs a day again.
std::string TF_REstoqueFisicoValorizadoQuelmar::TextoDosFiltros(bool datasRelativas, db::DateTime hoje)
{
    return "# EST026 - Estoque Físico Valorizado\n" +
        est026::EscreveOpcoes(est026::OpcoesDoPainel(*this, datasRelativas, hoje));
}

void TF_REstoqueFisicoValorizadoQuelmar::SalvarFiltrosClick()
{
    if (isRunning()) return;
    ui::clearActiveControl(this); // the leave handling of the field being typed
    // What a run refuses to start with cannot be saved either.
    if (ckbMixProduto->isChecked() && textOf(edtMixProduto).empty()) {
        ui::warning("ATENÇÃO! É necessário informar o Mix de Produto. Por favor verifique.");
        stop();
    }
    if (ckbDataBase->isChecked() && !edtDataBase->Date()) {
        ui::warning("ATENÇÃO! É necessário informar a Data Base. Por favor verifique.");
        stop();
    }
    ValidaPeriodo();
    // Read once, so that the dialog's preview, the saved text and the check that reads it back
    // agree even if the dialog stays open past midnight.
    const db::DateTime hoje = DiaDaExecucao();
    // The dialog calls back for the text with either choice of dates. The callback captures this
    // window, which outlives the dialog because the dialog is local to this method.
    TF_FiltrosSalvos dialogo(TF_FiltrosSalvos::Modo::Salvar, this,
                             [this, hoje](bool relativas) { return TextoDosFiltros(relativas, hoje); });
    if (ui::execModal(dialogo) != QDialog::Accepted) return;
    const std::string nome = dialogo.Nome();
    // Made anew from the choice the dialog was closed with.
    const std::string texto = TextoDosFiltros(dialogo.DatasRelativas(), hoje);
    try {
        // Saved only when it reads back as the panel's filters.
        est026::LeOpcoesDoArquivo(texto, nome, hoje);
        est026::GravaFiltros(nome, texto);
    } catch (const std::runtime_error& e) {
        // Reached when the text does not read back or when writing fails; in the first case
        // nothing has been written. The two-argument arg() fills both places in one pass, so a
        // "%2" inside the name is left as it is.
        ui::warning(QString::fromStdString(
                        emIdioma({"Os filtros \"%1\" não foram salvos:\n%2", "Los filtros \"%1\" no se guardaron:\n%2",
                                  "The filters \"%1\" were not saved:\n%2"}))
                        .arg(QString::fromStdString(nome), QString::fromUtf8(e.what()))
                        .toStdString());
        stop();
    }
}

void TF_REstoqueFisicoValorizadoQuelmar::AbrirFiltrosClick()
{
    // The panel must not change under a report that is running.
    if (isRunning()) return;
    ui::clearActiveControl(this);
    TF_FiltrosSalvos dialogo(TF_FiltrosSalvos::Modo::Abrir, this);
    if (ui::execModal(dialogo) != QDialog::Accepted) return;
    const std::string nome = dialogo.Nome();
    std::string texto;
    try {
        texto = est026::LeFiltros(nome);
    } catch (const est026::ErroFiltros& e) {
        // Handles failures of loading the stored set; errors in its contents are reported by
        // AbreFiltros. The panel has not been touched yet.
        ui::warning(QString::fromStdString(
                        emIdioma({"Os filtros \"%1\" não foram abertos:\n%2", "Los filtros \"%1\" no se abrieron:\n%2",
                                  "The filters \"%1\" were not opened:\n%2"}))
                        .arg(QString::fromStdString(nome), QString::fromUtf8(e.what()))
                        .toStdString());
        stop();
    }
    AbreFiltros(nome, texto);
}

// Works in two stages: the whole text is parsed first, and the panel is reset and filled after
// that. False means a warning was shown and the panel kept its contents. True means the filling
// was carried out, not that each code was found.
bool TF_REstoqueFisicoValorizadoQuelmar::AbreFiltros(const std::string& nome, const std::string& texto)
{
    const db::DateTime hoje = DiaDaExecucao();
    est026::OpcoesEstoque o;
    try {
        o = est026::LeOpcoesDoArquivo(texto, nome, hoje);
    } catch (const est026::OpcaoInvalida& e) {
        // Nothing is filled: the line, as the file holds it, and why.
        QString linha;
        if (e.linha() > 0) {
            const QStringList linhas = QString::fromStdString(texto).split(QLatin1Char('\n'));
            if (e.linha() <= linhas.size()) linha = linhas[e.linha() - 1].trimmed();
        }
        QString m = QString::fromStdString(emIdioma({"Os filtros \"%1\" não foram abertos; o painel não foi alterado.",
                                                     "Los filtros \"%1\" no se abrieron; el panel no se modificó.",
                                                     "The filters \"%1\" were not opened; the panel was not changed."}))
                        .arg(QString::fromStdString(nome));
        // The line's text is filled in last, so percent signs in it are not taken for places to
        // fill.
        if (e.linha() > 0)
            m += QStringLiteral("\n\n") +
                QString::fromStdString(emIdioma({"Linha %1: %2", "Línea %1: %2", "Line %1: %2"}))
                    .arg(e.linha())
                    .arg(linha);
        m += QStringLiteral("\n") + QString::fromUtf8(e.what());
        ui::warning(m.toStdString());
        return false;
    }
    // Resetting first keeps filters of the previous panel from staying where the set says nothing.
    // The company goes back to the current one just when the set names none.
    RestauraPadroes(!o.empresa);
    // Typed in tab order as a user types it: each leave handling runs, and
    // a code it does not know is left as typing leaves it.
    std::optional<est026::CodigoSemNome> semNome;
    // Each step runs under ui::guarded, so an abort raised by one leave handling ends that step
    // and not the whole filling; segue answers true, so the typing goes on. The day is the one the
    // text was parsed with.
    est026::DigitaNoPainel(*this, o,
                           {.passo = [](const std::function<void()>& f) { return ui::guarded(f); },
                            .segue = [] { return true; },
                            .esqueceAviso = [] {},
                            .hoje = hoje,
                            .segueSemNome = true},
                           semNome);
    return true;
}

// Puts the panel back to its starting filters. The flag lets the caller leave the company alone
// when it is about to be typed anyway.
void TF_REstoqueFisicoValorizadoQuelmar::RestauraPadroes(bool empresa)
{
    if (empresa) {
        // Setting the text from code does not run the leave handling, so it is called by hand to
        // refresh the company's name.
        setTextOf(edt_empresa, EmpresaAtual().toString());
        edt_empresaExit();
    }
    // Code 0 stands for no restriction. SaiDoCampo runs the leave handling after each change, so
    // the name beside the field follows the code.
    for (QLineEdit* e : {edLinha, edCamara, edContrato, edtConservacao, EdtProduto}) {
        setTextOf(e, "0");
        SaiDoCampo(e);
    }
    // The mix is emptied rather than set to 0, and its name is cleared directly. With the box
    // unticked, the empty code passes the check in SalvarFiltrosClick.
    ckbMixProduto->setChecked(false);
    edtMixProduto->clear();
    txtMixProduto->clear();
    MemoSIF->clear();
    for (QCheckBox* c : {chkTendal, chkDesossa, chkMiudos, chkSubProduto}) c->setChecked(true);
    ckbDataBase->setChecked(false);
    edtDataBase->Clear();
    Chk_Periodo->setChecked(false);
    DT_Inicial->Clear();
    DT_Final->Clear();
    // 0 to 9999 days, the same range as the defaults of EstoqueFiltro.
    setTextOf(EdtDiasEstoqueIni, "0");
    setTextOf(EdtDiasEstoqueFim, "9999");
    edtEspecieMovimento->clear();
    chkListarSomenteCaixasDisponivel->setChecked(false);
    ckbListarCaixasProducaoBloqueada->setChecked(false);
    // Index 0 is the synthetic form, by product.
    rdgOpcoesAnaliticoSintetico->SetItemIndex(0);
    ckbFaixasIdade->setChecked(false);
    // The bands themselves are reset too, not just the tick, so ticking the box later starts from
    // the default bands.
    FaixasIdade = est026::FaixasIdadePadrao();
}
