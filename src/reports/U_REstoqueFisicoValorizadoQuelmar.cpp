#include "reports/U_REstoqueFisicoValorizadoQuelmar.h"

#include "reports/EstoqueLayout.h"

#include "data/helpers.h"
#include "db/db.h"
#include "kit/DateEdit.h"
#include "module/module.h"
#include "print/QueryPipeline.h"
#include "print/U_Preview.h"
#include "report/report.h"
#include "reports/EstoqueLayout.h"
#include "reports/q_linha_preparo.h"
#include "reports/q_linha_sql.h"
#include "search/C_PesquisaGlobal5.h"
#include "search/C_PesquisaGlobal5Report.h"
#include "search/C_PesquisaMultiplaSelecao5.h"
#include "ui/bind.h"
#include "ui/guard.h"
#include "ui/keys.h"
#include "ui/messages.h"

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
#include <QTemporaryFile>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

// ---- texts and numbers ----------------------------------------------------

std::string trim(const std::string& s)
{
    const char* ws = " \t\r\n";
    const auto b = s.find_first_not_of(ws);
    if (b == std::string::npos)
        return {};
    const auto e = s.find_last_not_of(ws);
    return s.substr(b, e - b + 1);
}

std::string textOf(const QLineEdit* e) { return e->text().toStdString(); }
void setTextOf(QLineEdit* e, const std::string& s) { e->setText(QString::fromStdString(s)); }
std::string captionOf(const QLabel* l) { return l->text().toStdString(); }
void setCaption(QLabel* l, const std::string& s) { l->setText(QString::fromStdString(s)); }

// A whole number as the module reads codes: optional blanks around, an
// optional sign and digits.
int32_t strToInt(const std::string& text)
{
    const std::string t = trim(text);
    bool ok = !t.empty();
    long long v = 0;
    size_t i = 0;
    bool neg = false;
    if (ok && (t[0] == '-' || t[0] == '+')) {
        neg = t[0] == '-';
        i = 1;
        ok = t.size() > 1;
    }
    for (; ok && i < t.size(); ++i) {
        if (t[i] < '0' || t[i] > '9' || v > 2147483648LL) {
            ok = false;
            break;
        }
        v = v * 10 + (t[i] - '0');
    }
    if (neg)
        v = -v;
    if (!ok || v > 2147483647LL || v < -2147483648LL)
        throw std::runtime_error("'" + text + "' não é um número inteiro válido");
    return static_cast<int32_t>(v);
}

// A decimal number: blanks around, optional sign, digits with one decimal
// separator (the module's "," or ".").
double strToFloat(const std::string& text)
{
    std::string t = trim(text);
    bool ok = !t.empty();
    bool digits = false, sep = false;
    for (size_t i = 0; ok && i < t.size(); ++i) {
        const char c = t[i];
        if (c >= '0' && c <= '9')
            digits = true;
        else if ((c == ',' || c == '.') && !sep)
            sep = true, t[i] = '.';
        else if (!((c == '-' || c == '+') && i == 0))
            ok = false;
    }
    if (!ok || !digits)
        throw std::runtime_error("'" + text + "' não é um número válido");
    return std::stod(t);
}

std::string intText(double v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f", v);
    return buf;
}

// Lines of a memo, as the control holds them.
std::vector<std::string> memoLines(const QPlainTextEdit* m)
{
    std::vector<std::string> out;
    const QString text = m->toPlainText();
    if (text.isEmpty())
        return out;
    for (const QString& l : text.split(QLatin1Char('\n')))
        out.push_back(l.toStdString());
    return out;
}

[[noreturn]] void stop() { ui::abortSilently(); }

// Accepted characters of the filtered fields: digits and Backspace, and the
// minus sign where a code may be -1.
bool acceptsChar(const QKeyEvent* key, bool minus)
{
    const QString t = key->text();
    if (t.isEmpty())
        return true; // not a character (arrows, Delete, function keys)
    const QChar c = t.at(0);
    if (c == QChar(8) || c == QChar(13) || c == QChar(9) || c == QChar(27) || c.unicode() < 32)
        return true; // Backspace; Enter, Tab, Escape are the form's
    if (c.isDigit() && c.unicode() < 128)
        return true;
    return minus && c == QLatin1Char('-');
}

} // namespace

// ---- the window -----------------------------------------------------------

TF_REstoqueFisicoValorizadoQuelmar::TF_REstoqueFisicoValorizadoQuelmar(QWidget* parent)
    : TF_Print_Form5(parent, Deferred{})
{
    setObjectName(QStringLiteral("F_REstoqueFisicoValorizadoQuelmar"));
    setWindowTitle(QStringLiteral("EST026 - Estoque Físico Valorizado"));
    setFixedSize(597, 588);
    BuildPanel();

    Q_Linha = std::make_unique<db::Query>("Data_Base");
    Q_Linha->setSql(QLinhaSql());
    Q_Linha->beforeOpen = [this](db::Query& q) { Q_LinhaBeforeOpen(q); };
    ppDBPipeline_Linha = std::make_unique<QueryPipeline>(Q_Linha.get());

    BindHandlers();
    // Both report buttons lead to the run; the base takes them aside.
    B_Visualiza->OnClick = [this](QObject* s) { Imprime_Visualiza(s); };
    B_Imprime->OnClick = [this](QObject* s) { Imprime_Visualiza(s); };
    FormCreate();
}

TF_REstoqueFisicoValorizadoQuelmar::~TF_REstoqueFisicoValorizadoQuelmar()
{
    if (loop_)
        loop_->quit();
    leaveHandlers_.clear();
    if (ppReport_Linha_)
        ppReport_Linha_->setPipeline(nullptr);
}

void TF_REstoqueFisicoValorizadoQuelmar::BindHandlers()
{
    auto leave = [this](QWidget* field, void (TF_REstoqueFisicoValorizadoQuelmar::*fn)()) {
        bindExit(field, [this, fn] { (this->*fn)(); });
        leaveHandlers_.push_back({field, [this, fn] { (this->*fn)(); }});
    };
    leave(edt_empresa, &TF_REstoqueFisicoValorizadoQuelmar::edt_empresaExit);
    leave(Edt_Almoxarifado, &TF_REstoqueFisicoValorizadoQuelmar::Edt_AlmoxarifadoExit);
    leave(edLinha, &TF_REstoqueFisicoValorizadoQuelmar::edLinhaExit);
    leave(edCamara, &TF_REstoqueFisicoValorizadoQuelmar::edCamaraExit);
    leave(edContrato, &TF_REstoqueFisicoValorizadoQuelmar::edContratoExit);
    leave(edtConservacao, &TF_REstoqueFisicoValorizadoQuelmar::edtConservacaoExit);
    leave(EdtProduto, &TF_REstoqueFisicoValorizadoQuelmar::EdtProdutoExit);
    leave(edtMixProduto, &TF_REstoqueFisicoValorizadoQuelmar::edtMixProdutoExit);
    leave(EdtDiasEstoqueIni, &TF_REstoqueFisicoValorizadoQuelmar::EdtDiasEstoqueIniExit);
    leave(EdtDiasEstoqueFim, &TF_REstoqueFisicoValorizadoQuelmar::EdtDiasEstoqueFimExit);
    leave(edtEspecieMovimento, &TF_REstoqueFisicoValorizadoQuelmar::edtEspecieMovimentoExit);
    ui::onFocusIn(edtEspecieMovimento, [this] { edtEspecieMovimentoEnter(); });

    // Search buttons, and F3 in their fields (also when the button is disabled).
    using Fn = void (TF_REstoqueFisicoValorizadoQuelmar::*)();
    const std::pair<QWidget*, std::pair<QToolButton*, Fn>> searches[] = {
        {edt_empresa, {btn_empresa, &TF_REstoqueFisicoValorizadoQuelmar::btn_empresaClick}},
        {Edt_Almoxarifado, {b_almoxarifado, &TF_REstoqueFisicoValorizadoQuelmar::b_almoxarifadoClick}},
        {edLinha, {b_Linha, &TF_REstoqueFisicoValorizadoQuelmar::b_LinhaClick}},
        {edCamara, {b_Camara, &TF_REstoqueFisicoValorizadoQuelmar::b_CamaraClick}},
        {edContrato, {b_Contrato, &TF_REstoqueFisicoValorizadoQuelmar::b_ContratoClick}},
        {edtConservacao, {btnConservacao, &TF_REstoqueFisicoValorizadoQuelmar::btnConservacaoClick}},
        {EdtProduto, {SpeedButton1, &TF_REstoqueFisicoValorizadoQuelmar::SpeedButton1Click}},
        {edtMixProduto, {btnMixProduto, &TF_REstoqueFisicoValorizadoQuelmar::btnMixProdutoClick}},
        {edtEspecieMovimento, {btnEspecieMovimento, &TF_REstoqueFisicoValorizadoQuelmar::btnEspecieMovimentoClick}},
    };
    for (const auto& [field, button] : searches) {
        const Fn fn = button.second;
        ui::onClicked(button.first, [this, fn] { (this->*fn)(); });
        ui::onKeyPress(field, [this, fn](QKeyEvent* k) {
            if (k->key() == Qt::Key_F3)
                (this->*fn)();
            return false;
        });
    }

    // Character filters.
    ui::onKeyPress(edLinha, [](QKeyEvent* k) { return !acceptsChar(k, false); });
    for (QLineEdit* e : {edCamara, edContrato, edtConservacao, EdtDiasEstoqueIni, EdtDiasEstoqueFim})
        ui::onKeyPress(e, [](QKeyEvent* k) { return !acceptsChar(k, true); });
    // Enter in the movement-kind memo: no new line, the next field.
    ui::onKeyPress(edtEspecieMovimento, [this](QKeyEvent* k) {
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) &&
            !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
            ui::focusNextField(this, true);
            return true;
        }
        return false;
    });

    // Enabling rules (a box changed by code runs them as a click does).
    auto onToggle = [](QCheckBox* c, std::function<void()> fn) {
        QObject::connect(c, &QCheckBox::toggled, c, [fn = std::move(fn)](bool) { ui::guarded(fn); });
    };
    onToggle(Chk_Periodo, [this] { Chk_PeriodoClick(); });
    onToggle(ckbDataBase, [this] { ckbDataBaseClick(); });
    onToggle(ckbMixProduto, [this] { ckbMixProdutoClick(); });
    onToggle(chkTendal, [this] { chkTendalClick(); });
    onToggle(chkDesossa, [this] { chkDesossaClick(); });
    onToggle(chkMiudos, [this] { chkMiudosClick(); });
    onToggle(chkSubProduto, [this] { chkSubProdutoClick(); });
    rdgOpcoesAnaliticoSintetico->OnClick = [this] { rdgOpcoesAnaliticoSinteticoClick(); };
}

void TF_REstoqueFisicoValorizadoQuelmar::SaiDoCampo(QWidget* field)
{
    for (auto& [w, fn] : leaveHandlers_)
        if (w == field)
            fn();
}

// ---- show and enabling rules --------------------------------------------

void TF_REstoqueFisicoValorizadoQuelmar::FormShow()
{
    TF_Print_Form5::FormShow();
    setTextOf(edt_empresa, EmpresaAtual().toString());
    edt_empresaExit();
    CarregaAlmoxarifadoPadrao(textOf(edt_empresa));
}

void TF_REstoqueFisicoValorizadoQuelmar::Chk_PeriodoClick()
{
    const bool on = Chk_Periodo->isChecked();
    DT_Inicial->setEnabled(on);
    DT_Final->setEnabled(on);
}

void TF_REstoqueFisicoValorizadoQuelmar::ckbDataBaseClick()
{
    if (ckbDataBase->isChecked()) {
        edtDataBase->setEnabled(true);
        ckbListarCaixasProducaoBloqueada->setChecked(true);
    } else {
        edtDataBase->setEnabled(false);
        edtDataBase->Clear();
    }
}

void TF_REstoqueFisicoValorizadoQuelmar::ckbMixProdutoClick()
{
    const bool on = ckbMixProduto->isChecked();
    edtMixProduto->setReadOnly(!on);
    QPalette pal = edtMixProduto->palette();
    pal.setColor(QPalette::Base, on ? palette().color(QPalette::Base) : palette().color(QPalette::Button));
    edtMixProduto->setPalette(pal);
    btnMixProduto->setEnabled(on);
    txtMixProduto->setVisible(on);
    edtMixProduto->clear();
    txtMixProduto->clear();
}

namespace {
// The class boxes in their cycle: when the one clicked leaves none checked,
// the next one is checked again.
void classCycle(QCheckBox* next, std::initializer_list<QCheckBox*> all)
{
    for (QCheckBox* c : all)
        if (c->isChecked())
            return;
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
    classCycle(chkTendal, {chkTendal, chkDesossa, chkMiudos, chkSubProduto});
}

void TF_REstoqueFisicoValorizadoQuelmar::rdgOpcoesAnaliticoSinteticoClick()
{
    // The run reads the item index.
}

// ---- searches -------------------------------------------------------------
// Each button opens a search dialog with a statement of its own; a chosen
// code goes into the field and the field's leave handling runs at once.

namespace {

TF_PesquisaGlobal5& pesquisaGlobal5()
{
    if (!::F_PesquisaGlobal5)
        throw std::runtime_error("The search dialog TF_PesquisaGlobal5 does not exist (module not started)");
    return *::F_PesquisaGlobal5;
}

} // namespace

bool TF_REstoqueFisicoValorizadoQuelmar::PesquisaCodigo(QLineEdit* campo, const std::string& sql,
                                                        int operador, void (TF_REstoqueFisicoValorizadoQuelmar::*saida)())
{
    const db::Variant v = pesquisaGlobal5().Open(sql, 1, 2, operador, pgWordSearch, "");
    if (v.isEmptyOrNull())
        return false;
    setTextOf(campo, v.toString());
    (this->*saida)();
    return true;
}

void TF_REstoqueFisicoValorizadoQuelmar::btn_empresaClick()
{
    PesquisaCodigo(edt_empresa,
                   "select codigo_empresa \"Código Empresa\", razao_social \"Razão Social\" from norva_fis.empresa  "
                   "where norva.permissao_empresa(empresa.codigo_empresa) = 1",
                   1, &TF_REstoqueFisicoValorizadoQuelmar::edt_empresaExit);
}

void TF_REstoqueFisicoValorizadoQuelmar::b_almoxarifadoClick()
{
    LocalizaAlmoxarifado(strToInt(textOf(edt_empresa)), textOf(Edt_Almoxarifado), true);
}

void TF_REstoqueFisicoValorizadoQuelmar::b_LinhaClick()
{
    edLinha->setFocus();
    PesquisaCodigo(edLinha,
                   "SELECT /*PRG# 8303*/ * from( select codigo_linha \"Código\",        descricao  \"Linha\"   "
                   "from norva_ven.linha  union all select '0' \"Código\",        ' <Todas>' \"Linha\"   from dual ) "
                   "order by \"Linha\"  ",
                   1, &TF_REstoqueFisicoValorizadoQuelmar::edLinhaExit);
}

void TF_REstoqueFisicoValorizadoQuelmar::b_CamaraClick()
{
    edCamara->setFocus();
    PesquisaCodigo(edCamara,
                   "SELECT /*PRG# 8303*/ * from( select codigo_camara \"Código\",        descricao||' - '||codigo_camara "
                   "\"Câmara\" , numero_camara \"Número Câmara\"   from norva_mat.camara  union all select 0 \"Id\",        "
                   "'  <Todas>' \"Câmara\" ,0 \"Número Câmara\"   from dual  union all select -1 \"Id\",        "
                   "' <Sem Câmara>' \"Câmara\" ,0 \"Número Câmara\"  from dual ) order by \"Câmara\"  ",
                   1, &TF_REstoqueFisicoValorizadoQuelmar::edCamaraExit);
}

void TF_REstoqueFisicoValorizadoQuelmar::b_ContratoClick()
{
    edContrato->setFocus();
    // The company enters as a whole number read from its field.
    const std::string empresa = std::to_string(strToInt(textOf(edt_empresa)));
    PesquisaCodigo(edContrato,
                   "SELECT /*PRG# 8303*/ * from( select id_ordem_venda \"Id\",        substr(descricao,1,55) "
                   "\"Ordem venda\" ,        numero_referencia_cliente \"Número ref.\"   from norva_ven.ordem_venda  "
                   "where codigo_empresa = decode(" +
                       empresa + ",0,codigo_empresa," + empresa + ")  "
                                                                  "union all select 0 \"Id\",        '  <Todos>' \"Ordem venda\" , ' ' \"Número ref.\"   from dual  "
                                                                  "union all select -1 \"Id\",        ' <Sem Contrato>' \"Ordem venda\" , ' ' \"Número ref.\"   from dual ) "
                                                                  "order by \"Ordem venda\"  ",
                   1, &TF_REstoqueFisicoValorizadoQuelmar::edContratoExit);
}

void TF_REstoqueFisicoValorizadoQuelmar::btnConservacaoClick()
{
    edtConservacao->setFocus();
    PesquisaCodigo(edtConservacao,
                   "select id_tipo_conservacao \"Código\",          descricao           \"Descrição\"  "
                   "from norva_ven.tipo_conservacao        order by id_tipo_conservacao          ",
                   3, &TF_REstoqueFisicoValorizadoQuelmar::edtConservacaoExit);
}

void TF_REstoqueFisicoValorizadoQuelmar::SpeedButton1Click()
{
    // Line and conservation type enter as whole numbers read from their fields.
    std::string filtro;
    if (textOf(edLinha) != "0")
        filtro += "   and l.codigo_linha = " + std::to_string(strToInt(textOf(edLinha)));
    if (textOf(edtConservacao) != "0")
        filtro += "   and p.id_tipo_conservacao = " + std::to_string(strToInt(textOf(edtConservacao)));
    PesquisaCodigo(EdtProduto,
                   "SELECT * from( select p.codigo_produto \"Código Produto\",        p.descricao \"Descrição\"   "
                   "from norva_ven.produto p, norva_ven.linha l  where l.sequencial_linha = p.sequencial_linha" +
                       filtro +
                       "  union all select '0' \"Código Produto\",        '<Todos>' \"Descrição\"   from dual ) "
                       "order by \"Código Produto\"  ",
                   1, &TF_REstoqueFisicoValorizadoQuelmar::EdtProdutoExit);
}

void TF_REstoqueFisicoValorizadoQuelmar::btnMixProdutoClick()
{
    PesquisaCodigo(edtMixProduto,
                   "SELECT pm.id_produto_mix \"Código\",        pm.descricao \"Descrição\"    "
                   "FROM norva_ven.produto_mix pm  ORDER BY pm.id_produto_mix ASC",
                   1, &TF_REstoqueFisicoValorizadoQuelmar::edtMixProdutoExit);
}

void TF_REstoqueFisicoValorizadoQuelmar::btnEspecieMovimentoClick()
{
    if (!btnEspecieMovimento->isEnabled())
        return;
    edtEspecieMovimento->setFocus();
    // A dialog of its own for this use, released also when the use fails.
    struct Libera {
        ~Libera()
        {
            delete ::F_PesquisaMultiplaSelecao5;
            ::F_PesquisaMultiplaSelecao5 = nullptr;
        }
    } libera;
    ::F_PesquisaMultiplaSelecao5 = new TF_PesquisaMultiplaSelecao5(nullptr);
    const auto lista = ::F_PesquisaMultiplaSelecao5->Open(
        "SELECT E.CODIGO_ESPECIE \"Espécie\",        E.DESCRICAO \"Descrição\"   FROM NORVA_MAT.ESPECIE E "
        "ORDER BY E.CODIGO_ESPECIE",
        1, 2, 3, pgWordSearchMultiplaSelecao, "");
    if (lista)
        for (const std::string& codigo : *lista)
            edtEspecieMovimento->appendPlainText(QString::fromStdString(codigo));
}

// ---- leave validations ----------------------------------------------------

void TF_REstoqueFisicoValorizadoQuelmar::edt_empresaExit()
{
    if (textOf(edt_empresa).empty())
        setTextOf(edt_empresa, "0");
    const std::string codigo = textOf(edt_empresa);
    if (codigo != "0")
        setCaption(Label4, BuscaCampo("NORVA_FIS.Empresa", "Razao_Social", "Codigo_empresa", "", db::Variant::fromString(codigo)).toString());
    else
        setCaption(Label4, "<Todas>");
    CarregaAlmoxarifadoPadrao(codigo);
}

void TF_REstoqueFisicoValorizadoQuelmar::Edt_AlmoxarifadoExit()
{
    if (textOf(Edt_Almoxarifado).empty())
        setTextOf(Edt_Almoxarifado, "0");
    LocalizaAlmoxarifado(strToInt(textOf(edt_empresa)), textOf(Edt_Almoxarifado), false);
}

void TF_REstoqueFisicoValorizadoQuelmar::CarregaAlmoxarifadoPadrao(const std::string& empresa)
{
    {
        db::Query q("Data_Base");
        q.setSql({" SELECT p.almoxarifado_padrao ", "   FROM norva_ven.parametros p ",
                  "  WHERE p.codigo_empresa = :codigo_empresa "});
        if (empresa != "0")
            q.paramByName("codigo_empresa").setAsString(empresa);
        else
            q.paramByName("codigo_empresa").setAsFloat(EmpresaAtual().toDouble());
        q.open();
        if (!q.eof())
            setTextOf(Edt_Almoxarifado, std::to_string(q.fieldByName("almoxarifado_padrao").asInteger()));
        else
            setTextOf(Edt_Almoxarifado, "0");
    }
    LocalizaAlmoxarifado(strToInt(empresa), textOf(Edt_Almoxarifado), false);
}

void TF_REstoqueFisicoValorizadoQuelmar::LocalizaAlmoxarifado(int32_t empresa, const std::string& codigoDado,
                                                              bool pesquisa)
{
    std::string codigo = codigoDado;
    if (trim(codigo) == "0" && !pesquisa) {
        setCaption(lbl_AlmoxarifadoDescricao, "<Todos>");
        return;
    }
    const std::string quoted = "'" + std::to_string(empresa) + "'";
    const std::vector<std::string> lista = {
        "SELECT a.codigo_almoxarifado \"Código\"        ,a.nome \"Descrição\"        ,a.ativo     "
        "FROM norva_mat.almoxarifado a   WHERE a.codigo_empresa = decode(",
        quoted, ",0,a.codigo_empresa,", quoted, ") ", "  ORDER BY a.codigo_almoxarifado "};
    if (pesquisa) {
        // The report forms' search over `lista`, active warehouses first; the
        // first string of its answer becomes the code, "0" when cancelled.
        if (!::F_PesquisaGlobal5Report)
            throw std::runtime_error("The search dialog TF_PesquisaGlobal5Report does not exist (module not started)");
        std::string sql;
        for (const std::string& l : lista)
            sql += l;
        ::F_PesquisaGlobal5Report->parametrosPesquisa.Sql = sql;
        const auto escolha = ::F_PesquisaGlobal5Report->Open();
        codigo = escolha && !escolha->empty() ? escolha->front() : "0";
    }
    if (codigo == "0") {
        setCaption(lbl_AlmoxarifadoDescricao, "<Todos>");
        setTextOf(Edt_Almoxarifado, "0");
        return;
    }
    db::Query q("Data_Base");
    q.addLine(" SELECT T.* FROM ( ");
    for (const std::string& l : lista)
        q.addLine(l);
    q.addLine(" ) T");
    q.addLine(" WHERE \"Código\" = :codigo_almoxarifado ");
    q.paramByName("codigo_almoxarifado").setAsString(codigo);
    q.open();
    if (!q.eof()) {
        setCaption(lbl_AlmoxarifadoDescricao, q.fieldByName("Descrição").asString());
        setTextOf(Edt_Almoxarifado, q.fieldByName("Código").asString());
    } else {
        ui::messageBox("Almoxarifado não localizado!", "..:: Atenção ::..", ui::MsgIcon::Warning, ui::BtnOk);
        Edt_Almoxarifado->setFocus();
        setCaption(lbl_AlmoxarifadoDescricao, "");
    }
}

void TF_REstoqueFisicoValorizadoQuelmar::edLinhaExit()
{
    if (textOf(edLinha).empty())
        setTextOf(edLinha, "0");
    const std::string codigo = textOf(edLinha);
    if (codigo != "0")
        setCaption(lblLinha, BuscaCampo("NORVA_VEN.LINHA", "DESCRICAO", "CODIGO_LINHA", "", db::Variant::fromString(codigo)).toString());
    else
        setCaption(lblLinha, "<Todas>");
}

void TF_REstoqueFisicoValorizadoQuelmar::edCamaraExit()
{
    if (textOf(edCamara).empty() || textOf(edCamara) == "-")
        setTextOf(edCamara, "0");
    const int32_t codigo = strToInt(textOf(edCamara));
    if (codigo == -1)
        setCaption(lblCamara, "<Sem Câmara>");
    else if (codigo != 0)
        setCaption(lblCamara, BuscaCampo("NORVA_MAT.CAMARA", "DESCRICAO", "CODIGO_CAMARA", "", db::Variant::fromString(textOf(edCamara))).toString());
    else
        setCaption(lblCamara, "<Todas>");
}

void TF_REstoqueFisicoValorizadoQuelmar::edContratoExit()
{
    if (textOf(edContrato).empty() || textOf(edContrato) == "-")
        setTextOf(edContrato, "0");
    const int32_t codigo = strToInt(textOf(edContrato));
    if (codigo == -1)
        setCaption(lblContrato, " <Sem Contrato>");
    else if (codigo != 0)
        setCaption(lblContrato, BuscaCampo("NORVA_VEN.ORDEM_VENDA", "DESCRICAO", "ID_ORDEM_VENDA", "", db::Variant::fromString(textOf(edContrato))).toString());
    else
        setCaption(lblContrato, "<Todos>");
}

void TF_REstoqueFisicoValorizadoQuelmar::edtConservacaoExit()
{
    if (textOf(edtConservacao).empty())
        setTextOf(edtConservacao, "0");
    const int32_t codigo = strToInt(textOf(edtConservacao));
    if (codigo != 0)
        setCaption(txtConservacao, BuscaCampo("NORVA_VEN.TIPO_CONSERVACAO", "DESCRICAO", "ID_TIPO_CONSERVACAO", "", db::Variant::fromString(textOf(edtConservacao))).toString());
    else
        setCaption(txtConservacao, "<Todos>");
}

void TF_REstoqueFisicoValorizadoQuelmar::EdtProdutoExit()
{
    if (textOf(EdtProduto).empty())
        setTextOf(EdtProduto, "0");
    if (textOf(EdtProduto) == "0") {
        setCaption(Label8, "<Todos>");
        return;
    }
    db::Query q("Data_Base");
    q.setSql({" Select p.descricao from norva_ven.produto p , norva_ven.linha l ",
              "   where l.codigo_linha  = decode(:codigo_linha,0,codigo_linha,:codigo_linha) ",
              "     and p.id_tipo_conservacao = decode(:id_tipo_conservacao,0,id_tipo_conservacao,:id_tipo_conservacao) ",
              "     and p.codigo_produto  = :codigo_produto  and l.sequencial_linha = p.sequencial_linha "});
    q.paramByName("codigo_produto").setAsFloat(strToFloat(textOf(EdtProduto)));
    q.paramByName("codigo_linha").setAsString(textOf(edLinha));
    q.paramByName("id_tipo_conservacao").setAsFloat(strToFloat(textOf(edtConservacao)));
    q.open();
    if (!q.eof()) {
        setCaption(Label8, q.fieldByName("descricao").asString());
    } else {
        ui::warning("Produto não encontrado para esta linha ou não cadastrado no sistema!");
        setTextOf(EdtProduto, "0");
        // The field now means every product: its name says so too, so that
        // the report header never echoes the refused product's name.
        setCaption(Label8, "<Todos>");
        EdtProduto->setFocus();
    }
}

void TF_REstoqueFisicoValorizadoQuelmar::edtMixProdutoExit()
{
    if (!ckbMixProduto->isChecked())
        return;
    if (textOf(edtMixProduto).empty()) {
        txtMixProduto->clear();
        return;
    }
    const db::Variant nome = BuscaCampo("NORVA_VEN.PRODUTO_MIX", "DESCRICAO", "ID_PRODUTO_MIX", "",
                                        db::Variant::fromDouble(strToFloat(textOf(edtMixProduto))));
    if (!nome.isEmptyOrNull()) {
        setCaption(txtMixProduto, nome.toString());
    } else {
        ui::warning("Mix de Produto não encontrado ou não cadastrado no sistema!");
        edtMixProduto->clear();
        txtMixProduto->clear();
    }
}

void TF_REstoqueFisicoValorizadoQuelmar::EdtDiasEstoqueIniExit()
{
    if (trim(textOf(EdtDiasEstoqueIni)).empty())
        setTextOf(EdtDiasEstoqueIni, "0");
}

void TF_REstoqueFisicoValorizadoQuelmar::EdtDiasEstoqueFimExit()
{
    if (trim(textOf(EdtDiasEstoqueFim)).empty())
        setTextOf(EdtDiasEstoqueFim, "0");
}

void TF_REstoqueFisicoValorizadoQuelmar::edtEspecieMovimentoEnter() { KeyPreview = false; }

void TF_REstoqueFisicoValorizadoQuelmar::edtEspecieMovimentoExit() { KeyPreview = true; }

// ---- statement ------------------------------------------------------------

void TF_REstoqueFisicoValorizadoQuelmar::Q_LinhaBeforeOpen(db::Query& DataSet)
{
    est026::QLinhaSecoesDoFiltro(DataSet, filtro);
}

// ---- the run ----------------------------------------------------------------

void TF_REstoqueFisicoValorizadoQuelmar::ValidaPeriodo()
{
    if (!Chk_Periodo->isChecked())
        return;
    const auto ini = DT_Inicial->Date();
    const auto fim = DT_Final->Date();
    if (!ini || !fim || *fim < *ini) {
        ui::messageBox("Período inválido!", "", ui::MsgIcon::Error, ui::BtnOk);
        DT_Inicial->setFocus();
        stop();
    }
}

void TF_REstoqueFisicoValorizadoQuelmar::ValidaDiasEstoque()
{
    auto refuse = [](const char* text, QWidget* field) {
        ui::warning(text);
        if (field->isEnabled() && field->isVisible())
            field->setFocus();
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

void TF_REstoqueFisicoValorizadoQuelmar::LeCodigos(est026::EstoqueFiltro& f)
{
    // Read in the order the parameters are bound, then the codes that switch
    // sections (a code that is not a whole number stops the run there).
    f.produto = strToFloat(textOf(EdtProduto));
    for (QLineEdit* e : {edt_empresa, edCamara, edContrato, EdtDiasEstoqueIni, EdtDiasEstoqueFim, edtConservacao})
        strToFloat(textOf(e));
    f.diasInicial = strToFloat(textOf(EdtDiasEstoqueIni));
    f.diasFinal = strToFloat(textOf(EdtDiasEstoqueFim));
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
    f.somenteDisponivelVenda = chkListarSomenteCaixasDisponivel->isChecked();
    f.producaoBloqueada = ckbListarCaixasProducaoBloqueada->isChecked();
    f.opcao = rdgOpcoesAnaliticoSintetico->ItemIndex();
}

void TF_REstoqueFisicoValorizadoQuelmar::Imprime_Visualiza(QObject* Sender)
{
    // 1. A checked mix needs its code.
    if (ckbMixProduto->isChecked() && textOf(edtMixProduto).empty()) {
        ui::warning("ATENÇÃO! É necessário informar o Mix de Produto. Por favor verifique.");
        stop();
    }
    // 2. With the production period, the final days run up to today.
    if (Chk_Periodo->isChecked() && DT_Inicial->Date()) {
        const double hoje = std::floor(DataHoraServidor());
        setTextOf(EdtDiasEstoqueFim, intText(std::trunc(hoje - *DT_Inicial->Date())));
    }
    // 3. The line's sequence number.
    est026::EstoqueFiltro f;
    const std::string linha = trim(textOf(edLinha));
    if (!linha.empty() && linha != "0") {
        const db::Variant seq = BuscaCampo("NORVA_VEN.LINHA", "SEQUENCIAL_LINHA", "CODIGO_LINHA", "",
                                           db::Variant::fromString(textOf(edLinha)));
        if (seq.isEmptyOrNull())
            throw std::runtime_error("Linha de Produto não cadastrada: " + textOf(edLinha));
        f.sequencialLinha = seq.toDouble();
    }
    // 4, 5.
    ValidaPeriodo();
    ValidaDiasEstoque();
    // 6 to 8.
    for (int32_t chave : {1, 2, 3, 4})
        LimpaClausulaIn(chave);

    // 9, 10. The list filters, one value a line; blank lines are skipped.
    auto appendHeader = [](std::string& header, const std::string& line) {
        if (header.empty())
            header = line;
        else
            header += ", " + trim(line);
    };
    if (trim(MemoSIF->toPlainText().toStdString()).empty()) {
        f.cabecalhoSIF = "<Todos>";
    } else {
        for (const std::string& line : memoLines(MemoSIF)) {
            if (trim(line).empty())
                continue;
            f.filtraSIF = true;
            try {
                InsereClausulaIn(2, db::Variant::fromDouble(strToFloat(line)));
                appendHeader(f.cabecalhoSIF, line);
            } catch (const ui::SilentAbort&) {
                throw;
            } catch (const std::exception&) {
                ui::warning("Campo Inválido: " + line);
            }
        }
    }
    if (trim(edtEspecieMovimento->toPlainText().toStdString()).empty()) {
        f.cabecalhoEspecieMovimento = "<Todos>";
    } else {
        for (const std::string& line : memoLines(edtEspecieMovimento)) {
            if (trim(line).empty())
                continue;
            f.filtraEspecieMovimento = true;
            try {
                InsereClausulaIn(3, db::Variant::fromString(line));
                appendHeader(f.cabecalhoEspecieMovimento, line);
            } catch (const ui::SilentAbort&) {
                throw;
            } catch (const std::exception&) {
                ui::warning("Campo Inválido: " + line);
            }
        }
    }
    // 11. The products of the mix.
    if (ckbMixProduto->isChecked()) {
        f.filtraMixProduto = true;
        f.cabecalhoMixProduto = textOf(edtMixProduto) + " - " + captionOf(txtMixProduto);
        db::Query q("Data_Base");
        q.setSql({"SELECT SEQUENCIAL_PRODUTO", "FROM NORVA_VEN.PRODUTO_MIX_ITEM",
                  "WHERE ID_PRODUTO_MIX = DECODE(:ID_PRODUTO_MIX, 0, ID_PRODUTO_MIX, :ID_PRODUTO_MIX)"});
        q.paramByName("ID_PRODUTO_MIX").setAsFloat(strToFloat(textOf(edtMixProduto)));
        q.open();
        for (q.first(); !q.eof(); q.next())
            InsereClausulaIn(4, db::Variant::fromDouble(q.fieldByName("SEQUENCIAL_PRODUTO").asFloat()));
    }
    // 12. The base-date stock cannot be built while labels went out
    // without their exit date.
    if (ckbDataBase->isChecked()) {
        if (trim(textOf(Edt_Almoxarifado)).empty())
            setTextOf(Edt_Almoxarifado, "0");
        db::Query q("Data_Base");
        q.setSql({"select 1 existe", "from norva_pcp.lote_entrada l", ",norva_mat.almoxarifado a",
                  "where nvl(l.expedido,0)+nvl(l.cancelado,0) > 0", "and l.data_movimentacao_saida is null",
                  "and l.data_producao >= sysdate-100", "and a.codigo_almoxarifado = l.codigo_almoxarifado",
                  "and a.codigo_almoxarifado = decode(:codigo_almoxarifado,0,a.codigo_almoxarifado,:codigo_almoxarifado)",
                  "order by nvl(l.expedido,0)+nvl(l.cancelado,0), l.data_movimentacao_saida"});
        double almox = 0;
        try {
            almox = strToFloat(textOf(Edt_Almoxarifado));
        } catch (const std::exception&) {
            almox = 0;
            setTextOf(Edt_Almoxarifado, "0");
        }
        q.paramByName("codigo_almoxarifado").setAsFloat(almox);
        q.open();
        if (!q.eof()) {
            ui::warning("OPERAÇÃO NÃO PERMITIDA!  Não é possivel utilizar a opção de Filtro por Data Base existem "
                        "etiquetas expedidas ou canceladas sem registro no campo data movimentação saída");
            stop();
        }
    }
    // 13. The base-date stock, generated on the server.
    if (ckbDataBase->isChecked()) {
        if (!edtDataBase->Date()) {
            ui::warning("ATENÇÃO! É necessário informar a Data Base. Por favor verifique.");
            if (edtDataBase->isEnabled() && edtDataBase->isVisible())
                edtDataBase->setFocus();
            stop();
        }
        db::Query q("Data_Base");
        q.setSql({"begin", "norva_pcp.pkg_lote_entrada_dtbase.gerar_estoque_data_base(:p_codigo_almoxaifado,",
                  ":p_data_base);", "end;"});
        q.paramByName("p_codigo_almoxaifado").setAsInteger(strToInt(textOf(Edt_Almoxarifado)));
        q.paramByName("p_data_base").setAsDateTime(*edtDataBase->Date());
        q.execSql();
    }
    // 14. The rest of the filter, and the parameters.
    db::Query& Q = *Q_Linha;
    Q.close();
    LeCodigos(f);
    filtro = std::move(f);
    est026::QLinhaParametros(Q, filtro, [] { return DataHoraServidor(); });
    // 15.
    Q.open();
    // The page header's texts, once for the run's pages.
    ppHeaderBand2BeforePrint();
    // 16.
    Saida(Sender == B_Visualiza);
}

void TF_REstoqueFisicoValorizadoQuelmar::Saida(bool visualiza)
{
    MontaRelatorio();
    report::Report& rep = *ppReport_Linha_;
    rep.reset();
    if (visualiza) {
        rep.deviceType = report::DeviceType::Screen;
        rep.outputFileName.clear();
        rep.allowPrintToFile = true;
        if (MostraPrevia) {
            MostraPrevia(rep);
            return;
        }
        std::unique_ptr<TF_Preview> F_Preview(new TF_Preview(this));
        F_Preview->Execute(&rep);
        return;
    }
    rep.deviceType = report::DeviceType::Printer;
    if (ArquivoImpressao.empty()) {
        rep.outputFileName.clear();
        rep.showPrintDialog = true;
        rep.printToDevices();
        return;
    }
    // Printing to a file: written aside in the same folder and moved into
    // place only when complete.
    const QString target = QString::fromStdString(ArquivoImpressao);
    const QFileInfo info(target);
    QTemporaryFile tmp(info.absoluteDir().filePath(QStringLiteral(".%1-XXXXXX.pdf").arg(info.fileName())));
    if (!tmp.open())
        throw report::DeviceError("Não foi possível gravar o arquivo \"" + ArquivoImpressao + "\"");
    tmp.close();
    rep.outputFileName = tmp.fileName().toStdString();
    rep.showPrintDialog = false;
    bool ok = false;
    try {
        ok = rep.printToDevices();
    } catch (...) {
        rep.outputFileName.clear();
        throw;
    }
    rep.outputFileName.clear();
    if (!ok)
        return;
    // rename() replaces an earlier file in one step: there is never a moment
    // without a complete file at the target.
    if (std::rename(QFile::encodeName(tmp.fileName()).constData(), QFile::encodeName(target).constData()) != 0)
        throw report::DeviceError("Não foi possível gravar o arquivo \"" + ArquivoImpressao + "\"");
    tmp.setAutoRemove(false);
}

// ---- report -------------------------------------------------------------------

void TF_REstoqueFisicoValorizadoQuelmar::MontaRelatorio()
{
    if (ppReport_Linha_)
        return;
    // Each page header shows the texts worked out for the run.
    ppReport_Linha_ = estoque::CriaRelatorio(ppDBPipeline_Linha.get(),
                                             [this](est026::CabecalhoEstoque& c) { c = cabecalho_; });
}

// ---- page header ------------------------------------------------------------

est026::CabecalhoEstoque TF_REstoqueFisicoValorizadoQuelmar::ppHeaderBand2BeforePrint()
{
    std::shared_ptr<const QImage> logo;
    if (std::unique_ptr<QImage> l = LogotipoEmpresa())
        logo = std::move(l);
    auto campo = [](const QLineEdit* e, const QLabel* l) {
        return est026::LegendasPainel::Campo{textOf(e), captionOf(l)};
    };
    est026::LegendasPainel p;
    p.linha = campo(edLinha, lblLinha);
    p.camara = campo(edCamara, lblCamara);
    p.contrato = campo(edContrato, lblContrato);
    p.conservacao = campo(edtConservacao, txtConservacao);
    p.produto = campo(EdtProduto, Label8);
    p.almoxarifado = campo(Edt_Almoxarifado, lbl_AlmoxarifadoDescricao);
    p.diasInicial = textOf(EdtDiasEstoqueIni);
    p.diasFinal = textOf(EdtDiasEstoqueFim);
    p.periodoInicial = DT_Inicial->Text();
    p.periodoFinal = DT_Final->Text();
    p.dataBase = edtDataBase->Text();
    cabecalho_ = est026::MontaCabecalho(filtro, p, std::move(logo));
    return cabecalho_;
}

// ---- showing --------------------------------------------------------------

void TF_REstoqueFisicoValorizadoQuelmar::MostraFormulario(bool modal)
{
    // Until the showing has begun the window is ours to free: a failing
    // clock query leaves no unshown window behind.
    std::unique_ptr<TF_REstoqueFisicoValorizadoQuelmar> self(this);
    if (!est026::ConfereRelogioServidor(modal))
        return; // warned; freed unshown
    if (!modal) {
        show();
        self.release(); // lives on, owned by the application object
        return;
    }
    if (!showModal())
        self.release(); // destroyed while shown (its owner went away)
    // Its modal result is not used; the window is freed here.
}

bool TF_REstoqueFisicoValorizadoQuelmar::showModal()
{
    QPointer<TF_REstoqueFisicoValorizadoQuelmar> alive(this);
    setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    loop_ = &loop;
    show();
    if (isVisible())
        loop.exec(QEventLoop::DialogExec);
    if (!alive)
        return false;
    loop_ = nullptr;
    hide();
    return true;
}

void TF_REstoqueFisicoValorizadoQuelmar::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    if (event->isAccepted() && loop_)
        loop_->quit();
}
