/*
 * Runs a stock report form: it reads the filter panel, checks it, queries the database and sends
 * the result to the preview, the printer, a file or a workbook. Imprime_Visualiza guards one run
 * at a time and calls Executa, which fills a filter, stores it in filtro and branches to the
 * ageing, the comparison or the plain stock report; the three meet again in Saida. The run's
 * results (the open Q_Linha, idade_, comparacao_, almoxarifados_ and cabecalho_) stay in members,
 * because the workbook and box-list methods read them afterwards. Those methods therefore need a
 * finished run before them.
 */
#include "reports/U_REstoqueFisicoValorizadoQuelmar.h"

#include "reports/CaixasEstoque.h"
#include "reports/EstoqueCampos.h"
#include "reports/EstoqueLayout.h"

#include "data/QueryPipeline.h"
#include "data/QueryRows.h"
#include "data/helpers.h"
#include "db/db.h"
#include "kit/DateEdit.h"
#include "print/PlanilhaRelatorio.h"
#include "print/ProgressoRelatorio.h"
#include "print/U_CaixasEstoque.h"
#include "print/U_Preview.h"
#include "report/report.h"
#include "reports/AlmoxarifadoLayout.h"
#include "reports/ColunasEstoque.h"
#include "reports/ComparacaoLayout.h"
#include "reports/ComparacaoPlanilha.h"
#include "reports/EstoquePlanilha.h"
#include "reports/IdadeLayout.h"
#include "reports/IdadePlanilha.h"
#include "reports/q_almoxarifado_sql.h"
#include "reports/q_caixas_sql.h"
#include "reports/q_idade_sql.h"
#include "reports/q_linha_preparo.h"
#include "reports/q_linha_sql.h"
#include "reports/q_posicoes.h"
#include "sheet/sheet.h"
#include "text/atomic_file.h"
#include "text/numbers.h"
#include "ui/bind.h"
#include "ui/guard.h"
#include "ui/keys.h"
#include "ui/language.h"
#include "ui/messages.h"
#include "ui/modal.h"
#include "ui/progress.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <utility>
#include <vector>

using namespace est026;


namespace {

// Writes a double without decimals, so 45.0 becomes "45". %.0f rounds, and the caller truncates
// first so that a part of a day is never rounded up.
std::string intText(double v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f", v);
    return buf;
}

// Lines of a memo, as the control holds them.
std::vector<std::string> memoLines(const QPlainTextEdit* m)
{
    // An empty memo gives an empty list: splitting empty text would give one empty line instead.
    // Blank lines among the others are kept, and the callers skip them.
    std::vector<std::string> out;
    const QString text = m->toPlainText();
    if (text.isEmpty()) return out;
    for (const QString& l : text.split(QLatin1Char('\n'))) out.push_back(l.toStdString());
    return out;
}

// Ends the current run without a message of its own; a caller that owes the user an explanation
// shows it first. Since it does not return, code after a check may rely on the check having held,
// such as dereferencing a date just tested.
[[noreturn]] void stop() { ui::abortSilently(); }

// Characters of the filtered fields: digits, and the minus sign where a code
// may be -1.
bool codeChar(QChar c, bool minus) { return (c.isDigit() && c.unicode() < 128) || (minus && c == QLatin1Char('-')); }

// Accepted keys of the filtered fields: their characters and Backspace.
bool acceptsChar(const QKeyEvent* key, bool minus)
{
    const QString t = key->text();
    if (t.isEmpty()) return true; // not a character (arrows, Delete, function keys)
    // Control characters pass here, which lets shortcuts such as Ctrl+V reach the field. The
    // pasted text itself is filtered by keepOnlyCharacters in BindHandlers.
    const QChar c = t.at(0);
    if (c == QChar(8) || c == QChar(13) || c == QChar(9) || c == QChar(27) || c.unicode() < 32)
        return true; // Backspace; Enter, Tab, Escape are the form's
    // The character is judged alone, not by its place, so "1-2" gets through where the minus is
    // allowed. Whether the text forms a number is settled when the run converts it. The limit of
    // 128 in codeChar keeps out digits of other scripts, which isDigit accepts.
    return codeChar(c, minus);
}

} // namespace

// ---- the window -----------------------------------------------------------

TF_REstoqueFisicoValorizadoQuelmar::TF_REstoqueFisicoValorizadoQuelmar(QWidget* parent)
    : TF_Print_Form5(parent, Deferred{})
{
    setObjectName(QStringLiteral("F_REstoqueFisicoValorizadoQuelmar"));
    setWindowTitle(QStringLiteral("EST026 - Estoque Físico Valorizado"));
    setFixedSize(597, 588);
    // The fields and buttons must exist before BindHandlers and the button assignments below,
    // which dereference their pointers.
    BuildPanel();

    Q_Linha = std::make_unique<db::Query>("Data_Base");
    Q_Linha->setSql(QLinhaSql());
    // Runs whenever Q_Linha is opened and reads filtro at that moment, so a run has to store its
    // filter before opening the query.
    Q_Linha->beforeOpen = [this](db::Query& q) { Q_LinhaBeforeOpen(q); };
    ppDBPipeline_Linha = std::make_unique<QueryPipeline>(Q_Linha.get());

    BindHandlers();
    MontaFiltros();
    // Both report buttons lead to the run; the base takes them aside.
    B_Visualiza->OnClick = [this](QObject* s) { Imprime_Visualiza(s); };
    // One handler serves both buttons: Executa compares the sender with B_Visualiza to choose the
    // preview, and a different sender means printing.
    B_Imprime->OnClick = [this](QObject* s) { Imprime_Visualiza(s); };
    FormCreate();
}

// Ends a modal loop still waiting in showModal, which then sees through its QPointer that the form
// is gone. The stock report is detached from its pipeline and the other two reports are freed
// here, so that none of them is left pointing at rows destroyed before it.
TF_REstoqueFisicoValorizadoQuelmar::~TF_REstoqueFisicoValorizadoQuelmar()
{
    if (loop_) loop_->quit();
    leaveHandlers_.clear();
    if (ppReport_Linha_) ppReport_Linha_->setPipeline(nullptr);
    ppReport_Idade_.reset();
    ppReport_Comparacao_.reset();
}

// Connects the panel's fields to their handlers. For the key handlers, returning true swallows the
// key and false lets it go on to the field.
void TF_REstoqueFisicoValorizadoQuelmar::BindHandlers()
{
    auto leave = [this](QWidget* field, void (TF_REstoqueFisicoValorizadoQuelmar::*fn)()) {
        bindExit(field, [this, fn] { (this->*fn)(); });
        // Kept a second time in a list so that SaiDoCampo can run the same handler when code, not
        // the user, leaves the field.
        leaveHandlers_.push_back({field, [this, fn] { (this->*fn)(); }});
    };
    // Search buttons, and F3 in their fields (also when the button is disabled).
    auto search = [this](QWidget* field, QToolButton* button, void (TF_REstoqueFisicoValorizadoQuelmar::*fn)()) {
        ui::onClicked(button, [this, fn] { (this->*fn)(); });
        ui::onKeyPress(field, [this, fn](QKeyEvent* k) {
            if (k->key() == Qt::Key_F3) (this->*fn)();
            return false;
        });
    };
    auto keys = [](QLineEdit* field, bool minus) {
        ui::onKeyPress(field, [minus](QKeyEvent* k) { return !acceptsChar(k, minus); });
        // Pasted and dropped text too.
        ui::keepOnlyCharacters(field, [minus](QChar c) { return codeChar(c, minus); });
    };
    // The code fields come from a table of member pointers: each entry names its field, its search
    // button, the handlers for both and the keys it takes. A field marked Teclas::Todas gets no
    // character filter, and only DigitosEMenos lets the minus through.
    for (const CampoCodigo& c : CamposCodigo()) {
        leave(this->*c.campo, c.saida);
        search(this->*c.campo, this->*c.botao, c.pesquisa);
        if (c.teclas != Teclas::Todas) keys(this->*c.campo, c.teclas == Teclas::DigitosEMenos);
    }
    leave(EdtDiasEstoqueIni, &TF_REstoqueFisicoValorizadoQuelmar::EdtDiasEstoqueIniExit);
    leave(EdtDiasEstoqueFim, &TF_REstoqueFisicoValorizadoQuelmar::EdtDiasEstoqueFimExit);
    leave(edtEspecieMovimento, &TF_REstoqueFisicoValorizadoQuelmar::edtEspecieMovimentoExit);
    ui::onFocusIn(edtEspecieMovimento, [this] { edtEspecieMovimentoEnter(); });
    search(edtEspecieMovimento, btnEspecieMovimento, &TF_REstoqueFisicoValorizadoQuelmar::btnEspecieMovimentoClick);
    for (QLineEdit* e : {EdtDiasEstoqueIni, EdtDiasEstoqueFim}) keys(e, true);
    // Enter in the movement-kind memo: no new line, the next field.
    ui::onKeyPress(edtEspecieMovimento, [this](QKeyEvent* k) {
        // Shift+Enter and the keypad's Enter also move on, as their modifiers are not in the mask.
        // With Ctrl, Alt or Meta the key goes to the memo.
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) &&
            !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
            ui::focusNextField(this, true);
            return true;
        }
        return false;
    });

    // Enabling rules (a box changed by code runs them as a click does).
    auto onToggle = [](QCheckBox* c, std::function<void()> fn) {
        // Listens to toggled, which fires when the state really changes, whoever changes it. The
        // handlers below count on this: unticking one box by code runs that box's own rule as
        // well.
        QObject::connect(c, &QCheckBox::toggled, c, [fn = std::move(fn)](bool) { ui::guarded(fn); });
    };
    onToggle(Chk_Periodo, [this] { Chk_PeriodoClick(); });
    onToggle(ckbDataBase, [this] { ckbDataBaseClick(); });
    onToggle(ckbCompararCom, [this] { ckbCompararComClick(); });
    onToggle(ckbFaixasIdade, [this] { ckbFaixasIdadeClick(); });
    onToggle(ckbMixProduto, [this] { ckbMixProdutoClick(); });
    onToggle(chkTendal, [this] { chkTendalClick(); });
    onToggle(chkDesossa, [this] { chkDesossaClick(); });
    onToggle(chkMiudos, [this] { chkMiudosClick(); });
    onToggle(chkSubProduto, [this] { chkSubProdutoClick(); });
    rdgOpcoesAnaliticoSintetico->OnClick = [this] { rdgOpcoesAnaliticoSinteticoClick(); };
}

// Runs the leave handlers registered for a field, as if the focus had left it. A field without a
// handler is passed over. A handler must not change leaveHandlers_, since the loop is still
// walking it.
void TF_REstoqueFisicoValorizadoQuelmar::SaiDoCampo(QWidget* field)
{
    for (auto& [w, fn] : leaveHandlers_)
        if (w == field) fn();
}

// ---- show and enabling rules --------------------------------------------

void TF_REstoqueFisicoValorizadoQuelmar::FormShow()
{
    TF_Print_Form5::FormShow();
    // Text set by code does not move the focus, so the leave handler is called by hand. The
    // default warehouse comes last because it is loaded for the company then in the field.
    setTextOf(edt_empresa, EmpresaAtual().toString());
    edt_empresaExit();
    CarregaAlmoxarifadoPadrao(textOf(edt_empresa));
}

void TF_REstoqueFisicoValorizadoQuelmar::Chk_PeriodoClick()
{
    // Unticking only disables the dates and keeps their values; whether they count is decided by
    // the box, which ValidaPeriodo and LeCodigos read.
    const bool on = Chk_Periodo->isChecked();
    DT_Inicial->setEnabled(on);
    DT_Final->setEnabled(on);
}

void TF_REstoqueFisicoValorizadoQuelmar::ckbDataBaseClick()
{
    if (ckbDataBase->isChecked()) {
        edtDataBase->setEnabled(true);
        // Ticking the base date ticks this box too, but unticking the base date leaves it as it
        // is.
        ckbListarCaixasProducaoBloqueada->setChecked(true);
    } else {
        edtDataBase->setEnabled(false);
        edtDataBase->Clear();
        // Goes through ckbCompararComClick when the box was ticked, which disables and clears the
        // comparison date as well.
        ckbCompararCom->setChecked(false);
    }
    // A comparison starts from the base date.
    ckbCompararCom->setEnabled(ckbDataBase->isChecked() && !ckbFaixasIdade->isChecked());
}

void TF_REstoqueFisicoValorizadoQuelmar::ckbCompararComClick()
{
    if (ckbCompararCom->isChecked()) {
        edtDataComparacao->setEnabled(true);
    } else {
        edtDataComparacao->setEnabled(false);
        // The date is dropped with the tick, so a later comparison starts without one and Executa
        // asks for it.
        edtDataComparacao->Clear();
    }
}

void TF_REstoqueFisicoValorizadoQuelmar::ckbFaixasIdadeClick()
{
    // The ageing report is a report of its own: neither compared nor
    // ended with the totals by warehouse.
    const bool idade = ckbFaixasIdade->isChecked();
    if (idade) {
        ckbCompararCom->setChecked(false);
        ckbTotaisAlmoxarifado->setChecked(false);
    }
    // The same rule as at the end of ckbDataBaseClick: a comparison needs a base date and no
    // ageing. The two lines must stay in step, or the outcome would depend on which box was
    // clicked last. Leaving the ageing report enables the boxes again but does not tick them back.
    ckbCompararCom->setEnabled(!idade && ckbDataBase->isChecked());
    ckbTotaisAlmoxarifado->setEnabled(!idade);
}

void TF_REstoqueFisicoValorizadoQuelmar::ckbMixProdutoClick()
{
    const bool on = ckbMixProduto->isChecked();
    // Read-only rather than disabled, so the colour below has to show the state: the button colour
    // when locked, the normal background when open.
    edtMixProduto->setReadOnly(!on);
    QPalette pal = edtMixProduto->palette();
    pal.setColor(QPalette::Base, on ? palette().color(QPalette::Base) : palette().color(QPalette::Button));
    edtMixProduto->setPalette(pal);
    btnMixProduto->setEnabled(on);
    txtMixProduto->setVisible(on);
    // Cleared in both directions: a newly ticked mix starts without a code, and Executa refuses
    // the run until one is given.
    edtMixProduto->clear();
    txtMixProduto->clear();
}

namespace {
// The class boxes in their cycle: when the one clicked leaves none checked,
// the next one is checked again.
void classCycle(QCheckBox* next, std::initializer_list<QCheckBox*> all)
{
    // Keeps at least one class ticked after a click. If Tendal is the only one ticked and is
    // unticked, none is left and Desossa is ticked. That fires Desossa's own handler, which finds
    // a ticked box and returns here, so the calls end after one step.
    for (QCheckBox* c : all)
        if (c->isChecked()) return;
    next->setChecked(true);
}
} // namespace

void TF_REstoqueFisicoValorizadoQuelmar::chkTendalClick()
{
    classCycle(chkDesossa, {chkTendal, chkDesossa, chkMiudos, chkSubProduto});
}
void TF_REstoqueFisicoValorizadoQuelmar::chkDesossaClick()
{
    classCycle(chkMiudos, {chkTendal, chkDesossa, chkMiudos, chkSubProduto});
}
void TF_REstoqueFisicoValorizadoQuelmar::chkMiudosClick()
{
    classCycle(chkSubProduto, {chkTendal, chkDesossa, chkMiudos, chkSubProduto});
}
void TF_REstoqueFisicoValorizadoQuelmar::chkSubProdutoClick()
{
    // Closes the cycle by going back to the first box.
    classCycle(chkTendal, {chkTendal, chkDesossa, chkMiudos, chkSubProduto});
}

void TF_REstoqueFisicoValorizadoQuelmar::rdgOpcoesAnaliticoSinteticoClick()
{
    // The run reads the item index.
}

// ---- leave handling of the day fields and the movement kinds -----------

void TF_REstoqueFisicoValorizadoQuelmar::EdtDiasEstoqueIniExit()
{
    // Blank means zero days once the field is left. Executa does not run the leave handlers
    // itself, so ValidaDiasEstoque still tests for blank text.
    if (trim(textOf(EdtDiasEstoqueIni)).empty()) setTextOf(EdtDiasEstoqueIni, "0");
}

void TF_REstoqueFisicoValorizadoQuelmar::EdtDiasEstoqueFimExit()
{
    if (trim(textOf(EdtDiasEstoqueFim)).empty()) setTextOf(EdtDiasEstoqueFim, "0");
}

// KeyPreview is off while the movement-kind memo has the focus. The leave handler turns it on
// again, and the two must stay a pair or the setting would remain off for the other fields.
void TF_REstoqueFisicoValorizadoQuelmar::edtEspecieMovimentoEnter() { KeyPreview = false; }

void TF_REstoqueFisicoValorizadoQuelmar::edtEspecieMovimentoExit() { KeyPreview = true; }

// ---- statement ------------------------------------------------------------

void TF_REstoqueFisicoValorizadoQuelmar::Q_LinhaBeforeOpen(db::Query& DataSet)
{
    // Adapts the statement's sections to filtro just before it opens, so each opening follows the
    // filter stored at that time.
    est026::QLinhaSecoesDoFiltro(DataSet, filtro);
}

// ---- the run ----------------------------------------------------------------

void TF_REstoqueFisicoValorizadoQuelmar::ValidaPeriodo()
{
    if (!Chk_Periodo->isChecked()) return;
    const auto ini = DT_Inicial->Date();
    const auto fim = DT_Final->Date();
    // The empty dates are tested first, since the comparison dereferences both. Equal dates pass
    // and give a period of one day.
    if (!ini || !fim || *fim < *ini) {
        ui::messageBox("Período inválido!", "", ui::MsgIcon::Error, ui::BtnOk);
        DT_Inicial->setFocus();
        stop();
    }
}

// Refuses blank limits and a final limit below the initial one; equal limits pass, such as 0 to 0.
// It runs after Executa has replaced the final days of a production period: with a start 10 days
// ago the limit is 10, so initial days of 15 are refused.
void TF_REstoqueFisicoValorizadoQuelmar::ValidaDiasEstoque()
{
    auto refuse = [](const char* text, QWidget* field) {
        ui::warning(text);
        // The focus goes only to a field that can take it; the run stops either way.
        if (field->isEnabled() && field->isVisible()) field->setFocus();
        stop();
    };
    if (trim(textOf(EdtDiasEstoqueIni)).empty())
        refuse("ATENÇÃO! É necessário informar a quantidade de Dias Estoque Inicial. Por favor verifique.",
               EdtDiasEstoqueIni);
    if (trim(textOf(EdtDiasEstoqueFim)).empty())
        refuse("ATENÇÃO! É necessário informar a quantidade de Dias Estoque Final. Por favor verifique.",
               EdtDiasEstoqueFim);
    if (strToFloat(textOf(EdtDiasEstoqueFim)) < strToFloat(textOf(EdtDiasEstoqueIni)))
        refuse("ATENÇÃO! A quantidade de Dias Estoque Final não pode ser menor que a quantidade de Dias "
               "Estoque Inicial. Por favor verifique.",
               EdtDiasEstoqueFim);
}

// Copies the panel into the filter, converting the codes on the way. It changes only the filter
// passed in, so a failed conversion leaves the stored filtro untouched.
void TF_REstoqueFisicoValorizadoQuelmar::LeCodigos(est026::EstoqueFiltro& f)
{
    // The parameters' numbers in the order they are bound, then the codes
    // that switch sections as whole numbers: a field that is neither stops
    // the run with the message of the first reading it fails.
    f.produto = strToFloat(textOf(EdtProduto));
    // The results are thrown away on purpose: these calls only make a bad number fail here, in the
    // order described above. The codes are read again below as whole numbers.
    for (QLineEdit* e : {edt_empresa, edCamara, edContrato}) strToFloat(textOf(e));
    f.diasInicial = strToFloat(textOf(EdtDiasEstoqueIni));
    f.diasFinal = strToFloat(textOf(EdtDiasEstoqueFim));
    strToFloat(textOf(edtConservacao));
    f.empresa = strToInt(textOf(edt_empresa));
    f.linha = strToInt(textOf(edLinha));
    f.contrato = strToInt(textOf(edContrato));
    f.camara = strToInt(textOf(edCamara));
    f.almoxarifado = strToInt(textOf(Edt_Almoxarifado));
    f.conservacao = strToInt(textOf(edtConservacao));
    f.tendal = chkTendal->isChecked();
    f.desossa = chkDesossa->isChecked();
    f.miudos = chkMiudos->isChecked();
    f.subProduto = chkSubProduto->isChecked();
    f.periodo = Chk_Periodo->isChecked();
    f.periodoInicial = DT_Inicial->Date();
    f.periodoFinal = DT_Final->Date();
    f.usaDataBase = ckbDataBase->isChecked();
    f.dataBase = edtDataBase->Date();
    // The box alone is not enough: without a base date there is no comparison, even if a
    // comparison date is present.
    f.comparaData = f.usaDataBase && ckbCompararCom->isChecked();
    f.dataComparacao = edtDataComparacao->Date();
    // The ageing report takes no totals by warehouse, so the tick is ignored when both are set.
    f.totaisAlmoxarifado = ckbTotaisAlmoxarifado->isChecked() && !ckbFaixasIdade->isChecked();
    f.somenteDisponivelVenda = chkListarSomenteCaixasDisponivel->isChecked();
    f.producaoBloqueada = ckbListarCaixasProducaoBloqueada->isChecked();
    // Item 0 is the synthetic form; the report and workbook code treats a different value as
    // analytic.
    f.opcao = rdgOpcoesAnaliticoSintetico->ItemIndex();
}

void TF_REstoqueFisicoValorizadoQuelmar::Imprime_Visualiza(QObject* Sender)
{
    // One run at a time (the guard turns a second click away; so is a
    // second call while the windows stay alive during a run).
    if (progresso_) stop();
    // A progress that exists also marks a run in progress, which is what the test above relies on.
    progresso_ = std::make_unique<ui::Progress>(this);
    // Clears the progress on every way out, by return or by exception. Without it a run ended by
    // stop() would leave progresso_ set, and later runs would be turned away. The database work
    // declared after it is released first.
    struct Fim {
        std::unique_ptr<ui::Progress>& progresso;
        ~Fim() { progresso.reset(); }
    } fim{progresso_};
    // The run's statements rely on what its first ones leave in the session
    // (keyed lists, the base-date stock): a connection lost before the run
    // is opened again at its start, never in its middle.
    db::Database::Work execucao(db::Session::defaultSession().database("Data_Base"));
    Executa(Sender);
}

// Carries out a run in numbered steps whose order matters: the panel is checked first, the
// session's lists are filled next, and the earlier result is dropped only once the checks have
// passed. A refusal before that point leaves the earlier report's rows and filter in place.
void TF_REstoqueFisicoValorizadoQuelmar::Executa(QObject* Sender)
{
    // 1. A checked mix needs its code.
    if (ckbMixProduto->isChecked() && textOf(edtMixProduto).empty()) {
        ui::warning("ATENÇÃO! É necessário informar o Mix de Produto. Por favor verifique.");
        stop();
    }
    // 2. With the production period, the final days run up to today.
    if (Chk_Periodo->isChecked() && DT_Inicial->Date()) {
        // The floor drops the time of day from the server's clock, leaving whole days. With today
        // as day 45000 and a start on day 44990, the final days become "10".
        const double hoje = std::floor(DataHoraServidor());
        // Overwrites what was typed, and the field keeps the new value after the run. A missing
        // start date skips this step and is refused by ValidaPeriodo below.
        setTextOf(EdtDiasEstoqueFim, intText(std::trunc(hoje - *DT_Inicial->Date())));
    }
    // 3. The line's sequence number.
    est026::EstoqueFiltro f;
    const std::string linha = trim(textOf(edLinha));
    // Blank or 0 means no product line was chosen, so nothing is looked up and the sequence number
    // keeps its default.
    if (!linha.empty() && linha != "0") {
        const db::Variant seq = BuscaCampo("NORVA_VEN.LINHA", "SEQUENCIAL_LINHA", "CODIGO_LINHA", "",
                                           db::Variant::fromString(textOf(edLinha)));
        // An unknown code stops the run with a message that names it, so the report does not go on
        // with a line that was not found.
        if (seq.isEmptyOrNull()) throw std::runtime_error("Linha de Produto não cadastrada: " + textOf(edLinha));
        f.sequencialLinha = seq.toDouble();
    }
    // The short database calls stay on this thread; between them the
    // windows repaint.
    auto vivo = [this] {
        // Repaints the windows and turns a cancel into the end of the run. It uses progresso_, so
        // it is valid only between the creation of the progress and its release in Saida.
        if (!progresso_->keepAlive()) stop();
    };
    vivo();
    // 4, 5.
    ValidaPeriodo();
    ValidaDiasEstoque();
    // 6 to 8.
    for (int32_t chave : {1, 2, 3, 4}) {
        // Emptied on each run, whether or not a filter is ticked, because the lists outlive a run
        // in the session and old values would join the new ones. Below, key 2 holds the SIF
        // values, 3 the movement kinds and 4 the products of the mix.
        LimpaClausulaIn(chave);
        vivo();
    }

    // 9, 10. The list filters, one value a line; blank lines are skipped.
    auto appendHeader = [](std::string& header, const std::string& line) {
        // The values "101" and " 205" give "101, 205": the first is taken as it is and the later
        // ones are trimmed. It is called after the insertion, so the header shows only values the
        // list accepted.
        if (header.empty())
            header = line;
        else
            header += ", " + trim(line);
    };
    if (trim(MemoSIF->toPlainText().toStdString()).empty()) {
        f.cabecalhoSIF = "<Todos>";
    } else {
        for (const std::string& line : memoLines(MemoSIF)) {
            if (trim(line).empty()) continue;
            // Set before the value is converted: a memo whose lines are all refused still counts
            // as a filter and does not fall back to all values.
            f.filtraSIF = true;
            try {
                InsereClausulaIn(2, db::Variant::fromDouble(strToFloat(line)));
                appendHeader(f.cabecalhoSIF, line);
            } catch (const ui::SilentAbort&) {
                // Comes before the general handler so that a cancelled run really ends, instead of
                // being reported as an invalid field and carried on.
                throw;
            } catch (const std::exception&) {
                // One bad line does not end the run: the user is told which it was, and the next
                // line is read.
                ui::warning("Campo Inválido: " + line);
            }
        }
    }
    if (trim(edtEspecieMovimento->toPlainText().toStdString()).empty()) {
        f.cabecalhoEspecieMovimento = "<Todos>";
    } else {
        for (const std::string& line : memoLines(edtEspecieMovimento)) {
            if (trim(line).empty()) continue;
            f.filtraEspecieMovimento = true;
            try {
                // Movement kinds go into their list as text, without the conversion to a number
                // that the SIF values need.
                InsereClausulaIn(3, db::Variant::fromString(line));
                appendHeader(f.cabecalhoEspecieMovimento, line);
            } catch (const ui::SilentAbort&) {
                throw;
            } catch (const std::exception&) {
                ui::warning("Campo Inválido: " + line);
            }
        }
    }
    vivo();
    // 11. The products of the mix.
    if (ckbMixProduto->isChecked()) {
        f.filtraMixProduto = true;
        f.cabecalhoMixProduto = textOf(edtMixProduto) + " - " + captionOf(txtMixProduto);
        db::Query q("Data_Base");
        // Code 0 takes the products of all mixes, because the DECODE then compares the column with
        // itself. Code 7 keeps only the items of mix 7.
        q.setSql({"SELECT SEQUENCIAL_PRODUTO", "FROM NORVA_VEN.PRODUTO_MIX_ITEM",
                  "WHERE ID_PRODUTO_MIX = DECODE(:ID_PRODUTO_MIX, 0, ID_PRODUTO_MIX, :ID_PRODUTO_MIX)"});
        q.paramByName("ID_PRODUTO_MIX").setAsFloat(strToFloat(textOf(edtMixProduto)));
        q.open();
        for (q.first(); !q.eof(); q.next()) {
            InsereClausulaIn(4, db::Variant::fromDouble(q.fieldByName("SEQUENCIAL_PRODUTO").asFloat()));
            // Checked after each product, so a long mix can still be cancelled.
            vivo();
        }
    }
    // 12. The base-date stock cannot be built while labels went out
    // without their exit date.
    if (ckbDataBase->isChecked()) {
        // Blank becomes 0, which the DECODE in the statement below reads as all warehouses.
        if (trim(textOf(Edt_Almoxarifado)).empty()) setTextOf(Edt_Almoxarifado, "0");
        db::Query q("Data_Base");
        // Looks for labels shipped or cancelled that have no exit date, among those produced in
        // the last 100 days. The nvl calls make an absent mark count as 0. The rows themselves are
        // not used: a single one is enough to refuse the run.
        q.setSql(
            {"select 1 existe", "from norva_pcp.lote_entrada l", ",norva_mat.almoxarifado a",
             "where nvl(l.expedido,0)+nvl(l.cancelado,0) > 0", "and l.data_movimentacao_saida is null",
             "and l.data_producao >= sysdate-100", "and a.codigo_almoxarifado = l.codigo_almoxarifado",
             "and a.codigo_almoxarifado = decode(:codigo_almoxarifado,0,a.codigo_almoxarifado,:codigo_almoxarifado)",
             "order by nvl(l.expedido,0)+nvl(l.cancelado,0), l.data_movimentacao_saida"});
        double almox = 0;
        try {
            almox = strToFloat(textOf(Edt_Almoxarifado));
        } catch (const std::exception&) {
            almox = 0;
            // Text that is not a number is replaced by 0 in the field too, so the panel shows the
            // value the later steps will read.
            setTextOf(Edt_Almoxarifado, "0");
        }
        q.paramByName("codigo_almoxarifado").setAsFloat(almox);
        NoBancoAParte(*progresso_, est026::passo::DataBase, [&q] { q.open(); });
        if (!q.eof()) {
            ui::warning("OPERAÇÃO NÃO PERMITIDA!  Não é possivel utilizar a opção de Filtro por Data Base existem "
                        "etiquetas expedidas ou canceladas sem registro no campo data movimentação saída");
            stop();
        }
    }
    // 13. The base-date stock, generated on the server (a comparison
    // generates each of its positions as it reads them).
    const bool compara = ckbDataBase->isChecked() && ckbCompararCom->isChecked();
    if (ckbDataBase->isChecked()) {
        auto recusa = [](const std::string& texto, TDateEdit* campo) {
            ui::warning(texto);
            if (campo->isEnabled() && campo->isVisible()) campo->setFocus();
            stop();
        };
        // The order of these three tests matters: the last one dereferences both dates, which the
        // first two have shown to be present.
        if (!edtDataBase->Date())
            recusa("ATENÇÃO! É necessário informar a Data Base. Por favor verifique.", edtDataBase);
        if (compara && !edtDataComparacao->Date())
            recusa(ui::Translations{"ATENÇÃO! É necessário informar a data de comparação. Por favor verifique.",
                                    "¡ATENCIÓN! Es necesario informar la fecha de comparación. Por favor verifique.",
                                    "ATTENTION! The comparison date is required. Please check it."}
                       .forLanguage(ui::activeLanguage()),
                   edtDataComparacao);
        if (compara && *edtDataComparacao->Date() == *edtDataBase->Date())
            recusa(ui::Translations{"ATENÇÃO! A data de comparação deve ser diferente da Data Base. Por favor "
                                    "verifique.",
                                    "¡ATENCIÓN! La fecha de comparación debe ser distinta de la Fecha Base. Por favor "
                                    "verifique.",
                                    "ATTENTION! The comparison date must differ from the base date. Please check it."}
                       .forLanguage(ui::activeLanguage()),
                   edtDataComparacao);
        if (!compara)
            est026::GeraEstoqueDataBase("Data_Base", strToInt(textOf(Edt_Almoxarifado)), *edtDataBase->Date(),
                                        NoBanco());
    }
    vivo();
    // 14. The rest of the filter, and the parameters.
    db::Query& Q = *Q_Linha;
    // Closed before the new filter is stored: GravaPlanilha and AbreCaixas take an open Q_Linha
    // for the current result and would otherwise pair old rows with a new filter.
    Q.close();
    // Nor is an earlier run's result of another kind left for this run's
    // workbook.
    ppReport_Idade_.reset();
    // Each result is released from the outside in: the report, then the pipeline it reads, then
    // the rows behind the pipeline.
    ppDBPipeline_Idade_.reset();
    idade_.reset();
    ppReport_Comparacao_.reset();
    ppDBPipeline_Comparacao_.reset();
    comparacao_.reset();
    almoxarifados_.reset();
    LeCodigos(f);
    // Stored only now that all the codes could be read, and before any branch, since the three
    // kinds of report take their conditions from filtro.
    filtro = std::move(f);
    // The ageing is tested first and so wins over a comparison.
    if (ckbFaixasIdade->isChecked()) {
        ImprimeIdade(Sender == B_Visualiza);
        return;
    }
    if (filtro.comparaData) {
        ImprimeComparacao(Sender == B_Visualiza);
        return;
    }
    // Follows the storing of filtro, from which the parameters are taken.
    est026::QLinhaParametros(Q, filtro, [] { return DataHoraServidor(); });
    vivo();
    // 15.  With the totals by warehouse, the statement that sums them right
    // after it: both read again until they agree.
    auto consulta = [&Q, this] { NoBanco()(est026::passo::Estoque, [&Q] { Q.open(); }); };
    if (!filtro.totaisAlmoxarifado) {
        consulta();
    } else {
        est026::LeituraConsistente(
            [] { return DataHoraServidor(); },
            [&] {
                // Every attempt starts from a closed query, so that opening it reads the stock
                // again rather than keeping the rows of the previous attempt.
                Q.close();
                consulta();
                NoBanco()(est026::passo::Almoxarifados, [this] {
                    almoxarifados_ =
                        est026::ConsultaAlmoxarifados("Data_Base", filtro, [] { return DataHoraServidor(); });
                });
                // Compares the first total by warehouse with the total of the rows just read. A
                // movement recorded between the two statements would make them differ.
                return est026::MesmosTotais(almoxarifados_->total.front(), est026::LePosicao(Q).total);
            });
    }
    // The page header's texts, once for the run's pages.
    ppHeaderBand2BeforePrint();
    vivo();
    // 16.
    MontaRelatorio();
    Saida(*ppReport_Linha_, Sender == B_Visualiza);
}

// Hands the query functions a way to run long work under this run's progress. The progress is
// looked up at each call, not when the function is made, so the result must not be used after
// Saida has released it.
est026::NoBanco TF_REstoqueFisicoValorizadoQuelmar::NoBanco()
{
    return [this](const char* passo, const std::function<void()>& trabalho) {
        NoBancoAParte(*progresso_, passo, trabalho);
    };
}

void TF_REstoqueFisicoValorizadoQuelmar::ImprimeIdade(bool visualiza)
{
    // The work fills a local value, and the member is set only after it has finished. A failed or
    // cancelled query thus leaves no half-made ageing result for the workbook.
    std::optional<est026::IdadeEstoque> idade;
    NoBancoAParte(*progresso_, est026::passo::Estoque, [&] {
        idade = est026::ConsultaIdade("Data_Base", filtro, FaixasIdade, [] { return DataHoraServidor(); });
    });
    // The report goes before the rows it reads.
    ppReport_Idade_.reset();
    ppDBPipeline_Idade_.reset();
    idade_ = std::move(*idade);
    const int idioma = ui::activeLanguage();
    ppHeaderBand2BeforePrint();
    // Set after the header is worked out, because ppHeaderBand2BeforePrint replaces the whole of
    // cabecalho_, the title included.
    cabecalho_.titulo = estoque::TituloIdade(idioma);
    // Built on the member and not on the local value, since the report and its pipeline go on
    // being read after this method has returned.
    ppDBPipeline_Idade_ = estoque::LinhasIdade(*idade_);
    ppReport_Idade_ = estoque::CriaRelatorioIdade(*idade_, ppDBPipeline_Idade_.get(), idioma,
                                                  [this](est026::CabecalhoEstoque& c) { c = cabecalho_; });
    Saida(*ppReport_Idade_, visualiza);
}

void TF_REstoqueFisicoValorizadoQuelmar::ImprimeComparacao(bool visualiza)
{
    est026::LeituraComparacao lido = est026::ConsultaComparacao(
        *Q_Linha, filtro, [] { return DataHoraServidor(); }, NoBanco());
    // Moved into the members first, because the pipeline and the totals below refer to them and
    // are still read while the preview is open.
    comparacao_ = std::move(lido.comparacao);
    almoxarifados_ = std::move(lido.almoxarifados);
    // The dates in the column texts come from the result and not from the fields, so each text
    // goes with the figures of its position.
    const db::DateTime datas[] = {comparacao_->primeiraData, comparacao_->segundaData};

    const int idioma = ui::activeLanguage();
    ppHeaderBand2BeforePrint();
    cabecalho_.titulo = estoque::TituloComparacao(idioma);
    const std::vector<std::string> textos = {estoque::TextoDaData(datas[0]), estoque::TextoDaData(datas[1])};
    const bool analitico = filtro.opcao != 0;
    ppDBPipeline_Comparacao_ = estoque::LinhasComparacao(*comparacao_);
    ppReport_Comparacao_ = estoque::CriaRelatorioComparacao(ppDBPipeline_Comparacao_.get(), analitico, textos, idioma,
                                                            [this](est026::CabecalhoEstoque& c) { c = cabecalho_; });
    // Present only if the reading brought totals by warehouse; they are appended to the end of the
    // same report.
    if (almoxarifados_)
        estoque::AcrescentaTotaisAlmoxarifado(
            *ppReport_Comparacao_, *almoxarifados_,
            estoque::ColunasAlmoxarifados(estoque::ColunasComparacao(analitico, textos, idioma), idioma), textos,
            idioma, "P_EMPRESA");
    Saida(*ppReport_Comparacao_, visualiza);
}

// Gives the report of the last run. Executa frees the ageing and comparison reports at each run,
// while the stock report is kept for reuse; it must therefore be tested last, or it would hide the
// other two. The result is null if none has been built.
report::Report* TF_REstoqueFisicoValorizadoQuelmar::RelatorioDaExecucao() const
{
    if (ppReport_Idade_) return ppReport_Idade_.get();
    if (ppReport_Comparacao_) return ppReport_Comparacao_.get();
    return ppReport_Linha_.get();
}

void TF_REstoqueFisicoValorizadoQuelmar::Saida(report::Report& rep, bool visualiza)
{
    // Calls the report's own reset and frees nothing: rep is a reference to a report still owned
    // by the form, and the stock report may have been used by an earlier run.
    rep.reset();
    if (visualiza) {
        rep.deviceType = report::DeviceType::Screen;
        rep.outputFileName.clear();
        rep.allowPrintToFile = true;
        // The pages are counted under the run's progress; the preview shows
        // them as they are.
        {
            // Lives in its own block because it refers to the progress, which is released right
            // after it.
            ProgressoRelatorio paginas(rep, *progresso_);
            if (!rep.prepare()) stop(); // cancelled
        }
        // Released before the preview opens, so the progress does not stay up while the user reads
        // the pages. The release in Imprime_Visualiza then finds nothing to do.
        progresso_.reset();
        // When this function is set, it shows the prepared report in place of the preview window.
        if (MostraPrevia) {
            MostraPrevia(rep);
            return;
        }
        std::unique_ptr<TF_Preview> F_Preview(new TF_Preview(this));
        F_Preview->PaginasContadas = true;
        // The workbook of the report shown: the sheet "Estoque" or "Idade".
        F_Preview->PermitePlanilha([this](const std::string& caminho) { GravaPlanilha(caminho); });
        // The stock report's rows open the boxes behind them.
        if (&rep == ppReport_Linha_.get())
            F_Preview->PermiteDetalhe(
                [this, preview = F_Preview.get()](const report::PageArea& area) { AbreCaixas(area, preview); },
                ui::Translations{"Duplo clique ou Enter: as caixas desta linha",
                                 "Doble clic o Enter: las cajas de esta línea",
                                 "Double click or Enter: the boxes of this row"}
                    .forLanguage(ui::activeLanguage()));
        F_Preview->Execute(&rep);
        return;
    }
    rep.deviceType = report::DeviceType::Printer;
    ProgressoRelatorio paginas(rep, *progresso_);
    // Cancelar ends the run silently; the user's cancelling of the print
    // dialog ends it as well, without a word.
    auto cancelado = [this] {
        if (progresso_->cancelled()) stop();
    };
    // Without a file name or a file from the caller the report goes to a printer, chosen in the
    // dialog.
    if (ArquivoImpressao.empty() && !ArquivoAParte) {
        rep.outputFileName.clear();
        rep.showPrintDialog = true;
        if (!rep.printToDevices()) cancelado();
        return;
    }
    // Printing to a file (never to a printer): written aside in the same
    // folder, every write checked, and put in place only when complete.
    rep.outputFileName.clear();
    rep.showPrintDialog = false;
    try {
        // A file handed in by the caller has precedence over the name in ArquivoImpressao. It is
        // finished here but not committed.
        if (ArquivoAParte) {
            // The caller puts it in place (with its other files, all or none).
            if (rep.printToFile(*ArquivoAParte))
                ArquivoAParte->finish();
            else
                cancelado();
            return;
        }
        // Opened inside the try so that a failure to create, write or commit the file reaches the
        // handler below, which turns it into a device error naming the path and the reason.
        text::AtomicFile arquivo(ArquivoImpressao);
        if (rep.printToFile(arquivo))
            arquivo.commit();
        else
            cancelado(); // the file aside goes with `arquivo`
    } catch (const text::FileError& e) {
        throw report::DeviceError("Não foi possível gravar o arquivo \"" + e.path() + "\": " + e.reason());
    }
}

// ---- report -------------------------------------------------------------------

void TF_REstoqueFisicoValorizadoQuelmar::MontaRelatorio()
{
    // The same layout for every run, but for the totals by warehouse that
    // end it when asked for.
    const bool comTotais = almoxarifados_.has_value();
    // The layout is reused only if neither it nor this run has totals by warehouse. After a run
    // with totals, a run without them rebuilds the report to drop them; a run with totals rebuilds
    // it each time, because the appended part is made from that run's figures.
    if (ppReport_Linha_ && !comTotais && !relatorioComTotais_) return;
    // Each page header shows the texts worked out for the run.
    ppReport_Linha_ =
        estoque::CriaRelatorio(ppDBPipeline_Linha.get(), [this](est026::CabecalhoEstoque& c) { c = cabecalho_; });
    relatorioComTotais_ = comTotais;
    if (!comTotais) return;
    const int idioma = ui::activeLanguage();
    estoque::AcrescentaTotaisAlmoxarifado(*ppReport_Linha_, *almoxarifados_,
                                          estoque::ColunasAlmoxarifados(estoque::ColunasEstoque(true), idioma), {},
                                          idioma, "P_EMPRESA");
}

// ---- workbook -----------------------------------------------------------------

void TF_REstoqueFisicoValorizadoQuelmar::GravaPlanilha(text::AtomicFile& destino)
{
    // Taken once, so the sheets of one workbook carry the same time of issue.
    const double emissao = db::localNow();
    // An ageing run leaves the report statement closed: its workbook is the
    // sheet "Idade" alone.
    if ((!Q_Linha || !Q_Linha->active()) && idade_) {
        estoque::GravaPlanilhaIdade(*idade_, cabecalho_, estoque::RodapeDaIdade(*idade_, emissao), destino);
        return;
    }
    const bool analitico = filtro.opcao != 0;
    sheet::Workbook livro;
    estoque::RodapeEstoque rodape;
    relatorio::Colunas colunas; // the report's, for the totals by warehouse
    std::vector<std::string> datas;
    // A comparison is tested before the stock rows because its sheet is made from comparacao_,
    // without needing Q_Linha to be open. Both branches also set the columns that the sheet by
    // warehouse takes over below.
    if (comparacao_) {
        rodape = estoque::RodapeDaComparacao(*comparacao_, emissao);
        estoque::MontaPlanilhaComparacao(livro, livro.sheet(0), *comparacao_, cabecalho_, analitico, rodape);
        datas = {estoque::TextoDaData(comparacao_->primeiraData), estoque::TextoDaData(comparacao_->segundaData)};
        colunas = estoque::ColunasComparacao(analitico, datas, ui::LangPortuguese);
    } else {
        // Asking for a workbook before a run has left rows is an error of the calling code, hence
        // a logic_error.
        if (!Q_Linha || !Q_Linha->active()) throw std::logic_error("O relatório ainda não foi gerado");
        const data::QueryRows linhas(Q_Linha.get());
        rodape = estoque::RodapeDasLinhas(linhas, emissao);
        estoque::MontaPlanilha(livro, linhas, cabecalho_, analitico, rodape);
        colunas = estoque::ColunasEstoque(analitico);
    }
    // The totals by warehouse get a sheet of their own after the first one, with the same header
    // and footer.
    if (almoxarifados_)
        estoque::MontaPlanilhaAlmoxarifados(livro, livro.add(), *almoxarifados_, colunas, datas, cabecalho_, rodape,
                                            comparacao_.has_value());
    // Only writes the content; putting the file in place is left to the caller, so it can be
    // committed together with others.
    livro.saveTo(destino);
}

// Writes the workbook to a path. The commit comes after the writing has succeeded, so an exception
// on the way does not put an incomplete workbook in place. File errors are passed on as sheet
// errors with the path and the reason.
void TF_REstoqueFisicoValorizadoQuelmar::GravaPlanilha(const std::string& caminho)
{
    try {
        text::AtomicFile arquivo(caminho);
        GravaPlanilha(arquivo);
        arquivo.commit();
    } catch (const text::FileError& e) {
        throw sheet::Error("Não foi possível gravar o arquivo \"" + e.path() + "\": " + e.reason());
    }
}

// ---- the boxes behind the report ---------------------------------------------

void TF_REstoqueFisicoValorizadoQuelmar::AbreCaixas(const report::PageArea& area, QWidget* sobre)
{
    // Only an open stock query has rows to go back to, so otherwise the click does nothing.
    if (!Q_Linha || !Q_Linha->active()) return;
    const int idioma = ui::activeLanguage();
    std::optional<estoque::LinhaEscolhida> linha;
    {
        const data::QueryRows linhas(Q_Linha.get());
        // Finds the row behind the clicked area, using the analytic or synthetic form the run was
        // made with, not the one now selected on the panel. Areas that belong to no row give
        // nothing, and the method returns below.
        linha = estoque::LinhaDaArea(linhas, area, filtro.opcao != 0, idioma);
    }
    if (!linha) return;
    // Uses the filter of the run narrowed to the chosen row, so changes made on the panel since
    // then do not alter which boxes are listed.
    std::unique_ptr<db::Query> caixas = est026::PreparaCaixas(
        "Data_Base", filtro, linha->recorte, [] { return DataHoraServidor(); }, idioma);
    {
        // A progress of its own, since the run's was released before the preview opened. It closes
        // with this block, before the window of boxes appears.
        ui::Progress progresso(sobre ? sobre : this);
        NoBancoAParte(progresso, "Consultando as caixas…", [&caixas] { caixas->open(); });
    }
    TF_CaixasEstoque janela(sobre ? sobre : this);
    TF_CaixasEstoque::Lista lista;
    lista.colunas = estoque::ColunasDaGrade(idioma);
    lista.ecos = linha->ecos;
    lista.impresso = linha->impresso;
    // Printed and written with the run's page header.
    const est026::CabecalhoEstoque cabecalho = cabecalho_;
    // The header and the language are captured by value, so the list prints what the run showed
    // even if cabecalho_ changes. Only the title is replaced.
    lista.relatorio = [cabecalho, idioma](report::DataPipeline& linhas, const std::vector<std::string>& ecos) {
        return estoque::CriaRelatorioCaixas(&linhas, ecos, idioma, [cabecalho, idioma](est026::CabecalhoEstoque& c) {
            c = cabecalho;
            c.titulo = estoque::TituloCaixas(idioma);
        });
    };
    // The footer is taken from the rows of the stock report, not from the boxes, so it must be
    // worked out while Q_Linha is still open.
    const estoque::RodapeEstoque rodape = estoque::RodapeDasLinhas(data::QueryRows(Q_Linha.get()), db::localNow());
    lista.planilha = [cabecalho, rodape, idioma](const planilha::Linhas& linhas, const std::vector<std::string>& ecos,
                                                 text::AtomicFile& destino) {
        estoque::GravaPlanilhaCaixas(linhas, cabecalho, rodape, ecos, idioma, destino);
    };
    // Ownership of the open query passes to the window here, and caixas is empty afterwards.
    janela.Mostra(std::move(caixas), std::move(lista));
    ui::execModal(janela);
}

// Writes all the boxes of the last run's filter as a workbook, without opening a window. It
// accepts either a stock run, known by the open query, or an ageing run, known by idade_.
void TF_REstoqueFisicoValorizadoQuelmar::GravaListaCaixas(text::AtomicFile& destino)
{
    if ((!Q_Linha || !Q_Linha->active()) && !idade_) throw std::logic_error("O relatório ainda não foi gerado");
    const int idioma = ui::activeLanguage();
    // The empty cut means no row was chosen: the list covers the whole filter, unlike in
    // AbreCaixas.
    std::unique_ptr<db::Query> caixas = est026::PreparaCaixas(
        "Data_Base", filtro, {}, [] { return DataHoraServidor(); }, idioma);
    caixas->open();
    data::QueryRows linhas(caixas.get());
    // The rows are formatted before the sheet is written from them.
    estoque::FormataCaixas(linhas);
    sheet::Workbook livro;
    planilha::escreveFolha(
        livro, livro.sheet(0),
        estoque::FolhaCaixas(cabecalho_, estoque::RodapeDasLinhas(linhas, db::localNow()), {}, idioma), linhas);
    // As with the report's workbook, the commit is left to the caller.
    livro.saveTo(destino);
}

// ---- page header ------------------------------------------------------------

est026::CabecalhoEstoque TF_REstoqueFisicoValorizadoQuelmar::ppHeaderBand2BeforePrint()
{
    // Shared, so the copies of the header made for the pages and the workbook refer to one image
    // instead of duplicating it. It stays null when there is no logo.
    std::shared_ptr<const QImage> logo;
    if (std::unique_ptr<QImage> l = LogotipoEmpresa()) logo = std::move(l);
    est026::LegendasPainel p;
    // Only fields that have a place in the header are copied, each as its code and the caption
    // beside it.
    for (const CampoCodigo& c : CamposCodigo())
        if (c.eco) p.*c.eco = {textOf(this->*c.campo), captionOf(this->*c.rotulo)};
    p.diasInicial = textOf(EdtDiasEstoqueIni);
    p.diasFinal = textOf(EdtDiasEstoqueFim);
    p.periodoInicial = DT_Inicial->Text();
    p.periodoFinal = DT_Final->Text();
    p.dataBase = edtDataBase->Text();
    p.dataComparacao = edtDataComparacao->Text();
    // Joins the stored filter with the texts now on the panel, so it belongs inside a run, after
    // filtro is set and before the user can edit again. The callers here ignore the returned copy
    // and use cabecalho_.
    cabecalho_ = est026::MontaCabecalho(filtro, p, std::move(logo));
    return cabecalho_;
}

// ---- showing --------------------------------------------------------------

void TF_REstoqueFisicoValorizadoQuelmar::MostraFormulario(bool modal)
{
    // Until the showing has begun the window is ours to free: a failing
    // clock query leaves no unshown window behind.
    std::unique_ptr<TF_REstoqueFisicoValorizadoQuelmar> self(this);
    // The form must have been created with new, because this method takes charge of freeing it.
    // After a modal showing, or when this check fails, the caller's pointer is no longer valid.
    if (!est026::ConfereRelogioServidor(modal)) return; // warned; freed unshown
    if (!modal) {
        show();
        self.release(); // lives on, owned by the application object
        return;
    }
    if (!showModal()) self.release(); // destroyed while shown (its owner went away)
    // Its modal result is not used; the window is freed here.
}

// Shows the form and waits until it is closed. Returns false if the form was destroyed meanwhile,
// in which case no member may be touched any more.
bool TF_REstoqueFisicoValorizadoQuelmar::showModal()
{
    QPointer<TF_REstoqueFisicoValorizadoQuelmar> alive(this);
    setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    // Points to a local object, so it has to be cleared before returning normally. closeEvent and
    // the destructor use it to end the wait.
    loop_ = &loop;
    show();
    // If the form was already closed while being shown, there is nothing to wait for: a quit sent
    // before exec has no effect, and the loop would not end.
    if (isVisible()) loop.exec(QEventLoop::DialogExec);
    if (!alive) return false;
    loop_ = nullptr;
    hide();
    return true;
}

void TF_REstoqueFisicoValorizadoQuelmar::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    // Only an accepted close ends the wait, so a refused one leaves the form open. For a form
    // shown without showModal, loop_ is null and nothing more happens.
    if (event->isAccepted() && loop_) loop_->quit();
}
