// The code fields of the report window: the table that describes them, the
// common leave handling and search it drives, and the fields that look their
// code up or search on their own (warehouse, product, product mix, movement
// kinds).
#include "reports/U_REstoqueFisicoValorizadoQuelmar.h"

#include "reports/EstoqueCampos.h"

#include "data/helpers.h"
#include "db/db.h"
#include "search/C_PesquisaGlobal5.h"
#include "search/C_PesquisaGlobal5Report.h"
#include "search/C_PesquisaMultiplaSelecao5.h"
#include "text/numbers.h"
#include "ui/messages.h"

#include <QCheckBox>
#include <QPlainTextEdit>

#include <stdexcept>

// A whole number as the module reads codes: optional blanks around, an
// optional sign and digits.
int32_t strToInt(const std::string& text)
{
    // Accepted examples: " 12 ", "-1", "+7". Refused with an exception: empty text, a lone sign, a
    // blank between digits, "1,5". Callers in this unit do not catch it, so a bad code ends the
    // handler that reads it.
    const std::string t = est026::trim(text);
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
        // The bound is tested before the multiplication, so v never exceeds 21474836489 and cannot
        // overflow a long long however many digits are typed. The exact int32 limits are left to
        // the check after the loop.
        if (t[i] < '0' || t[i] > '9' || v > 2147483648LL) {
            ok = false;
            break;
        }
        v = v * 10 + (t[i] - '0');
    }
    if (neg) v = -v;
    // The range is tested after the sign is applied, because the limits differ by one:
    // "-2147483648" passes while "2147483648" is refused.
    if (!ok || v > 2147483647LL || v < -2147483648LL)
        throw std::runtime_error("'" + text + "' não é um número inteiro válido");
    return static_cast<int32_t>(v);
}

// A decimal number: blanks around, optional sign, digits with one decimal
// separator (the module's "," or ".").
double strToFloat(const std::string& text)
{
    std::string t = est026::trim(text);
    bool ok = !t.empty();
    bool digits = false, sep = false;
    // One pass checks the characters and turns the separator into a point: "12,5" becomes "12.5".
    // A second separator is refused, so "1.234,5" with a thousands point raises instead of being
    // misread. A sign counts only as the first character.
    for (size_t i = 0; ok && i < t.size(); ++i) {
        const char c = t[i];
        if (c >= '0' && c <= '9')
            digits = true;
        else if ((c == ',' || c == '.') && !sep)
            sep = true, t[i] = '.';
        else if (!((c == '-' || c == '+') && i == 0))
            ok = false;
    }
    // The digits flag refuses texts such as "," or "-", which pass the character loop without
    // holding a number.
    const auto v = ok && digits ? text::readDecimal(t, text::Exponent::Refused) : std::nullopt;
    if (!v) throw std::runtime_error("'" + text + "' não é um número válido");
    return *v;
}

namespace est026 {

namespace {

std::string sqlEmpresa(TF&)
{
    // Column 1 must be the code and column 2 the name in each statement handed to PesquisaCodigo,
    // which passes those two positions to the dialog. Only companies for which permissao_empresa
    // gives 1 are offered.
    return "select codigo_empresa \"Código Empresa\", razao_social \"Razão Social\" from norva_fis.empresa  "
           "where norva.permissao_empresa(empresa.codigo_empresa) = 1";
}

std::string sqlLinha(TF&)
{
    // The extra row carries the code '0', which SaiDoCodigo reads as every line, so picking it in
    // the dialog equals typing 0. The code is selected as text in both halves of the union, as a
    // union needs matching types.
    return "SELECT /*PRG# 8303*/ * from( select codigo_linha \"Código\",        descricao  \"Linha\"   "
           "from norva_ven.linha  union all select '0' \"Código\",        ' <Todas>' \"Linha\"   from dual ) "
           "order by \"Linha\"  ";
}

std::string sqlCamara(TF&)
{
    // Two codes stand for no real chamber: 0 for all and -1 for boxes without one, the same values
    // SaiDoCodigo tests. "<Todas>" has two leading blanks and "<Sem Câmara>" one, which places
    // them in that order when blanks count in the sort.
    return "SELECT /*PRG# 8303*/ * from( select codigo_camara \"Código\",        descricao||' - '||codigo_camara "
           "\"Câmara\" , numero_camara \"Número Câmara\"   from norva_mat.camara  union all select 0 \"Id\",        "
           "'  <Todas>' \"Câmara\" ,0 \"Número Câmara\"   from dual  union all select -1 \"Id\",        "
           "' <Sem Câmara>' \"Câmara\" ,0 \"Número Câmara\"  from dual ) order by \"Câmara\"  ";
}

std::string sqlContrato(TF& w)
{
    // The company enters as a whole number read from its field.
    const std::string empresa = std::to_string(strToInt(textOf(w.edt_empresa)));
    // With company 0 the decode compares codigo_empresa with itself, so orders of every company
    // are listed; with 3 it becomes codigo_empresa = 3. The description is cut to 55 characters
    // for the list only, as the field receives the id.
    return "SELECT /*PRG# 8303*/ * from( select id_ordem_venda \"Id\",        substr(descricao,1,55) "
           "\"Ordem venda\" ,        numero_referencia_cliente \"Número ref.\"   from norva_ven.ordem_venda  "
           "where codigo_empresa = decode(" +
        empresa + ",0,codigo_empresa," + empresa +
        ")  "
        "union all select 0 \"Id\",        '  <Todos>' \"Ordem venda\" , ' ' \"Número ref.\"   from dual  "
        "union all select -1 \"Id\",        ' <Sem Contrato>' \"Ordem venda\" , ' ' \"Número ref.\"   from dual ) "
        "order by \"Ordem venda\"  ";
}

std::string sqlConservacao(TF&)
{
    // There is no row for all types here, unlike the line and chamber searches. Every type is
    // asked for by typing 0 or emptying the field, which SaiDoCodigo turns into "0".
    return "select id_tipo_conservacao \"Código\",          descricao           \"Descrição\"  "
           "from norva_ven.tipo_conservacao        order by id_tipo_conservacao          ";
}

std::string sqlProduto(TF& w)
{
    // Line and conservation type enter as whole numbers read from their fields.
    std::string filtro;
    if (textOf(w.edLinha) != "0") filtro += "   and l.codigo_linha = " + std::to_string(strToInt(textOf(w.edLinha)));
    if (textOf(w.edtConservacao) != "0")
        filtro += "   and p.id_tipo_conservacao = " + std::to_string(strToInt(textOf(w.edtConservacao)));
    return "SELECT * from( select p.codigo_produto \"Código Produto\",        p.descricao \"Descrição\"   "
           "from norva_ven.produto p, norva_ven.linha l  where l.sequencial_linha = p.sequencial_linha" +
        filtro +
        "  union all select '0' \"Código Produto\",        '<Todos>' \"Descrição\"   from dual ) "
        "order by \"Código Produto\"  ";
}

std::string sqlMix(TF&)
{
    // No row for all mixes is added: for this field an empty text, not "0", means that no mix is
    // chosen (see edtMixProdutoExit).
    return "SELECT pm.id_produto_mix \"Código\",        pm.descricao \"Descrição\"    "
           "FROM norva_ven.produto_mix pm  ORDER BY pm.id_produto_mix ASC";
}

TF_PesquisaGlobal5& pesquisaGlobal5()
{
    // The dialog is a global object that this unit only borrows. Testing the pointer turns a
    // missing dialog into a readable error instead of a null dereference.
    if (!::F_PesquisaGlobal5)
        throw std::runtime_error("The search dialog TF_PesquisaGlobal5 does not exist (module not started)");
    return *::F_PesquisaGlobal5;
}

} // namespace

const std::vector<CampoCodigo>& CamposCodigo()
{
    using P = LegendasPainel;
    // Built once, on the first call, and shared by all windows, since its entries are member
    // pointers applied to a given window. Entries are positional, so keep the order. A row without
    // a table must not reach SaiDoCodigo, and one without a statement must not reach
    // PesquisaDoCampo: warehouse, product and mix have leave handlers of their own, and the
    // warehouse its own search. A row with a caption for -1 also needs its code read as a number,
    // or -1 is never recognised.
    static const std::vector<CampoCodigo> campos = {
        {&TF::edt_empresa, &TF::btn_empresa, &TF::Label4, &TF::edt_empresaExit, &TF::btn_empresaClick, Teclas::Todas,
         nullptr, "NORVA_FIS.Empresa", "Razao_Social", "Codigo_empresa", "<Todas>", nullptr, false, sqlEmpresa, 1,
         false},
        {&TF::Edt_Almoxarifado, &TF::b_almoxarifado, &TF::lbl_AlmoxarifadoDescricao, &TF::Edt_AlmoxarifadoExit,
         &TF::b_almoxarifadoClick, Teclas::Todas, &P::almoxarifado, nullptr, nullptr, nullptr, "<Todos>", nullptr,
         false, nullptr, 0, false},
        {&TF::edLinha, &TF::b_Linha, &TF::lblLinha, &TF::edLinhaExit, &TF::b_LinhaClick, Teclas::Digitos, &P::linha,
         "NORVA_VEN.LINHA", "DESCRICAO", "CODIGO_LINHA", "<Todas>", nullptr, false, sqlLinha, 1, true},
        {&TF::edCamara, &TF::b_Camara, &TF::lblCamara, &TF::edCamaraExit, &TF::b_CamaraClick, Teclas::DigitosEMenos,
         &P::camara, "NORVA_MAT.CAMARA", "DESCRICAO", "CODIGO_CAMARA", "<Todas>", "<Sem Câmara>", true, sqlCamara, 1,
         true},
        {&TF::edContrato, &TF::b_Contrato, &TF::lblContrato, &TF::edContratoExit, &TF::b_ContratoClick,
         Teclas::DigitosEMenos, &P::contrato, "NORVA_VEN.ORDEM_VENDA", "DESCRICAO", "ID_ORDEM_VENDA", "<Todos>",
         " <Sem Contrato>", true, sqlContrato, 1, true},
        {&TF::edtConservacao, &TF::btnConservacao, &TF::txtConservacao, &TF::edtConservacaoExit,
         &TF::btnConservacaoClick, Teclas::DigitosEMenos, &P::conservacao, "NORVA_VEN.TIPO_CONSERVACAO", "DESCRICAO",
         "ID_TIPO_CONSERVACAO", "<Todos>", nullptr, true, sqlConservacao, 3, true},
        {&TF::EdtProduto, &TF::SpeedButton1, &TF::Label8, &TF::EdtProdutoExit, &TF::SpeedButton1Click, Teclas::Todas,
         &P::produto, nullptr, nullptr, nullptr, "<Todos>", nullptr, false, sqlProduto, 1, false},
        {&TF::edtMixProduto, &TF::btnMixProduto, &TF::txtMixProduto, &TF::edtMixProdutoExit, &TF::btnMixProdutoClick,
         Teclas::Todas, nullptr, nullptr, nullptr, nullptr, "", nullptr, false, sqlMix, 1, false},
    };
    return campos;
}

const CampoCodigo& CampoDe(QLineEdit* TF::*campo)
{
    // The returned reference points into the static table and stays valid. A member that has no
    // row is a programming error, hence the logic_error rather than a message to the user.
    for (const CampoCodigo& c : CamposCodigo())
        if (c.campo == campo) return c;
    throw std::logic_error("not a code field of the report window");
}

void SaiDoCodigo(TF& w, const CampoCodigo& c)
{
    QLineEdit* e = w.*c.campo;
    QLabel* rotulo = w.*c.rotulo;
    // The field is normalised before it is read, since strToInt raises on an empty text. A lone
    // "-" is what remains of a half-typed -1 in the fields that accept it, and counts as 0 there.
    if (textOf(e).empty() || (c.sem && textOf(e) == "-")) setTextOf(e, "0");
    const std::string codigo = textOf(e);
    // For codes kept as text, numero is only a flag: 1 for a code to look up, 0 for "0". For
    // numeric ones it is the value, so "00" also means all. In the chamber field, "-1" shows "<Sem
    // Câmara>", "0" shows "<Todas>" and "7" is looked up.
    const int32_t numero = c.comoNumero ? strToInt(codigo) : codigo != "0";
    // The test on c.sem comes first because -1 has a special meaning only in rows that give a
    // caption for it; in the others it is looked up like any code.
    if (c.sem && numero == -1)
        setCaption(rotulo, c.sem);
    else if (numero != 0)
        setCaption(rotulo, BuscaCampo(c.tabela, c.nome, c.chave, "", db::Variant::fromString(codigo)).toString());
    else
        setCaption(rotulo, c.todos);
}

void PesquisaDoCampo(TF& w, const CampoCodigo& c)
{
    if (c.focaAntes) (w.*c.campo)->setFocus();
    // The statement is built anew at each click from the panel as it stands, which is how the
    // product search follows the line and conservation type typed before it.
    w.PesquisaCodigo(w.*c.campo, c.sql(w), c.operador, c.saida);
}

} // namespace est026

using namespace est026;

// ---- searches -------------------------------------------------------------
// Each button opens a search dialog with a statement of its own; a chosen
// code goes into the field and the field's leave handling runs at once.

bool TF_REstoqueFisicoValorizadoQuelmar::PesquisaCodigo(QLineEdit* campo, const std::string& sql, int operador,
                                                        void (TF_REstoqueFisicoValorizadoQuelmar::*saida)())
{
    const db::Variant v = pesquisaGlobal5().Open(sql, 1, 2, operador, pgWordSearch, "");
    // Cancelling leaves the field and its name as they were, and the leave handling does not run.
    if (v.isEmptyOrNull()) return false;
    // The code must be in the field before the leave handling is called, because that handling
    // takes no argument and reads the field's text.
    setTextOf(campo, v.toString());
    (this->*saida)();
    // True says that a code was chosen, not that it was accepted: EdtProdutoExit may already have
    // refused it and put "0" back.
    return true;
}

void TF_REstoqueFisicoValorizadoQuelmar::btn_empresaClick() { PesquisaDoCampo(*this, CampoDe(&TF::edt_empresa)); }
void TF_REstoqueFisicoValorizadoQuelmar::b_LinhaClick() { PesquisaDoCampo(*this, CampoDe(&TF::edLinha)); }
void TF_REstoqueFisicoValorizadoQuelmar::b_CamaraClick() { PesquisaDoCampo(*this, CampoDe(&TF::edCamara)); }
void TF_REstoqueFisicoValorizadoQuelmar::b_ContratoClick() { PesquisaDoCampo(*this, CampoDe(&TF::edContrato)); }
void TF_REstoqueFisicoValorizadoQuelmar::btnConservacaoClick() { PesquisaDoCampo(*this, CampoDe(&TF::edtConservacao)); }
void TF_REstoqueFisicoValorizadoQuelmar::SpeedButton1Click() { PesquisaDoCampo(*this, CampoDe(&TF::EdtProduto)); }
void TF_REstoqueFisicoValorizadoQuelmar::btnMixProdutoClick() { PesquisaDoCampo(*this, CampoDe(&TF::edtMixProduto)); }

void TF_REstoqueFisicoValorizadoQuelmar::b_almoxarifadoClick()
{
    // With the last argument true the dialog opens whatever code is passed, and its answer
    // replaces that code. The company must hold a whole number, or strToInt raises before the
    // dialog appears.
    LocalizaAlmoxarifado(strToInt(textOf(edt_empresa)), textOf(Edt_Almoxarifado), true);
}

void TF_REstoqueFisicoValorizadoQuelmar::btnEspecieMovimentoClick()
{
    // F3 in the field reaches this handler even while the button is disabled, so the state has to
    // be tested here.
    if (!btnEspecieMovimento->isEnabled()) return;
    edtEspecieMovimento->setFocus();
    // A dialog of its own for this use, released also when the use fails.
    struct Libera {
        ~Libera()
        {
            // A local object's destructor runs on return and on an exception alike. Clearing the
            // global pointer after the delete keeps later code from reaching the freed dialog
            // through it.
            delete ::F_PesquisaMultiplaSelecao5;
            ::F_PesquisaMultiplaSelecao5 = nullptr;
        }
    } libera;
    ::F_PesquisaMultiplaSelecao5 = new TF_PesquisaMultiplaSelecao5(nullptr);
    const auto lista = ::F_PesquisaMultiplaSelecao5->Open(
        "SELECT E.CODIGO_ESPECIE \"Espécie\",        E.DESCRICAO \"Descrição\"   FROM NORVA_MAT.ESPECIE E "
        "ORDER BY E.CODIGO_ESPECIE",
        1, 2, 3, pgWordSearchMultiplaSelecao, "");
    // The chosen codes are added below what the memo already holds, one per line. A second search
    // therefore extends the list, and a code picked again appears twice.
    if (lista)
        for (const std::string& codigo : *lista) edtEspecieMovimento->appendPlainText(QString::fromStdString(codigo));
}

// ---- leave validations ----------------------------------------------------

void TF_REstoqueFisicoValorizadoQuelmar::edt_empresaExit()
{
    // This order matters: SaiDoCodigo turns an empty company into "0", and
    // CarregaAlmoxarifadoPadrao would raise on an empty text. Leaving the company also overwrites
    // the warehouse with the default one, so code that fills the panel must set the company first.
    SaiDoCodigo(*this, CampoDe(&TF::edt_empresa));
    CarregaAlmoxarifadoPadrao(textOf(edt_empresa));
}

void TF_REstoqueFisicoValorizadoQuelmar::edLinhaExit() { SaiDoCodigo(*this, CampoDe(&TF::edLinha)); }
void TF_REstoqueFisicoValorizadoQuelmar::edCamaraExit() { SaiDoCodigo(*this, CampoDe(&TF::edCamara)); }
void TF_REstoqueFisicoValorizadoQuelmar::edContratoExit() { SaiDoCodigo(*this, CampoDe(&TF::edContrato)); }
void TF_REstoqueFisicoValorizadoQuelmar::edtConservacaoExit() { SaiDoCodigo(*this, CampoDe(&TF::edtConservacao)); }

void TF_REstoqueFisicoValorizadoQuelmar::Edt_AlmoxarifadoExit()
{
    if (textOf(Edt_Almoxarifado).empty()) setTextOf(Edt_Almoxarifado, "0");
    LocalizaAlmoxarifado(strToInt(textOf(edt_empresa)), textOf(Edt_Almoxarifado), false);
}

void TF_REstoqueFisicoValorizadoQuelmar::CarregaAlmoxarifadoPadrao(const std::string& empresa)
{
    {
        // The inner block ends this query's life before LocalizaAlmoxarifado opens one of its own.
        db::Query q("Data_Base");
        q.setSql({" SELECT p.almoxarifado_padrao ", "   FROM norva_ven.parametros p ",
                  "  WHERE p.codigo_empresa = :codigo_empresa "});
        // "0" means all companies and has no parameters row to ask for, so the current company's
        // default warehouse is taken instead.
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
    // The company goes on as given, not replaced by the current one: with "0" the default
    // warehouse is looked up among the warehouses of all companies.
    LocalizaAlmoxarifado(strToInt(empresa), textOf(Edt_Almoxarifado), false);
}

void TF_REstoqueFisicoValorizadoQuelmar::LocalizaAlmoxarifado(int32_t empresa, const std::string& codigoDado,
                                                              bool pesquisa)
{
    std::string codigo = codigoDado;
    // A typed "0", also with blanks around it, needs no database access. A search must go past
    // this point even from "0", the usual content of the field when the button is clicked.
    if (trim(codigo) == "0" && !pesquisa) {
        setCaption(lbl_AlmoxarifadoDescricao, "<Todos>");
        return;
    }
    // The company comes from an int32_t, so nothing but digits and a minus sign can enter the
    // statement text here.
    const std::string quoted = "'" + std::to_string(empresa) + "'";
    // The same pieces serve as the dialog's statement and as the inner select of the check below.
    // The aliases "Código" and "Descrição" are read by name there, so renaming them breaks the
    // check.
    const std::vector<std::string> lista = {
        "SELECT a.codigo_almoxarifado \"Código\"        ,a.nome \"Descrição\"        ,a.ativo     "
        "FROM norva_mat.almoxarifado a   WHERE a.codigo_empresa = decode(",
        quoted,
        ",0,a.codigo_empresa,",
        quoted,
        ") ",
        "  ORDER BY a.codigo_almoxarifado "};
    if (pesquisa) {
        // The report forms' search over `lista`, active warehouses first; the
        // first string of its answer becomes the code, "0" when cancelled.
        if (!::F_PesquisaGlobal5Report)
            throw std::runtime_error("The search dialog TF_PesquisaGlobal5Report does not exist (module not started)");
        std::string sql;
        // The pieces are joined with nothing between them, so each must bring the blanks it needs
        // at its ends.
        for (const std::string& l : lista) sql += l;
        ::F_PesquisaGlobal5Report->parametrosPesquisa.Sql = sql;
        const auto escolha = ::F_PesquisaGlobal5Report->Open();
        codigo = escolha && !escolha->empty() ? escolha->front() : "0";
    }
    // This second test handles the "0" that comes from the dialog, where the field may still show
    // an earlier code and has to be reset too.
    if (codigo == "0") {
        setCaption(lbl_AlmoxarifadoDescricao, "<Todos>");
        setTextOf(Edt_Almoxarifado, "0");
        return;
    }
    db::Query q("Data_Base");
    // The list is wrapped as T because a WHERE clause cannot use a column alias of its own select.
    // A code picked in the dialog passes through this check as well as a typed one.
    q.addLine(" SELECT T.* FROM ( ");
    for (const std::string& l : lista) q.addLine(l);
    q.addLine(" ) T");
    q.addLine(" WHERE \"Código\" = :codigo_almoxarifado ");
    q.paramByName("codigo_almoxarifado").setAsString(codigo);
    q.open();
    if (!q.eof()) {
        setCaption(lbl_AlmoxarifadoDescricao, q.fieldByName("Descrição").asString());
        setTextOf(Edt_Almoxarifado, q.fieldByName("Código").asString());
    } else {
        // The refused code stays in the field and only its name is emptied, whereas EdtProdutoExit
        // puts "0" back.
        ui::messageBox("Almoxarifado não localizado!", "..:: Atenção ::..", ui::MsgIcon::Warning, ui::BtnOk);
        Edt_Almoxarifado->setFocus();
        setCaption(lbl_AlmoxarifadoDescricao, "");
    }
}

void TF_REstoqueFisicoValorizadoQuelmar::EdtProdutoExit()
{
    if (textOf(EdtProduto).empty()) setTextOf(EdtProduto, "0");
    if (textOf(EdtProduto) == "0") {
        setCaption(Label8, "<Todos>");
        return;
    }
    db::Query q("Data_Base");
    q.setSql(
        {" Select p.descricao from norva_ven.produto p , norva_ven.linha l ",
         "   where l.codigo_linha  = decode(:codigo_linha,0,codigo_linha,:codigo_linha) ",
         "     and p.id_tipo_conservacao = decode(:id_tipo_conservacao,0,id_tipo_conservacao,:id_tipo_conservacao) ",
         "     and p.codigo_produto  = :codigo_produto  and l.sequencial_linha = p.sequencial_linha "});
    // A product code that is not a number raises here, before the query is opened, so it ends in
    // an exception and not in the warning below.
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
    // While the box is unchecked the field is not validated, and its text and name are left
    // untouched.
    if (!ckbMixProduto->isChecked()) return;
    if (textOf(edtMixProduto).empty()) {
        txtMixProduto->clear();
        return;
    }
    // The code is bound as a number, so a text that is not one raises in strToFloat before the
    // lookup.
    const db::Variant nome = BuscaCampo("NORVA_VEN.PRODUTO_MIX", "DESCRICAO", "ID_PRODUTO_MIX", "",
                                        db::Variant::fromDouble(strToFloat(textOf(edtMixProduto))));
    if (!nome.isEmptyOrNull()) {
        setCaption(txtMixProduto, nome.toString());
    } else {
        ui::warning("Mix de Produto não encontrado ou não cadastrado no sistema!");
        // An unknown mix is emptied rather than set to "0", since empty is this field's way of
        // saying none; "0" would be looked up as a code the next time the field is left.
        edtMixProduto->clear();
        txtMixProduto->clear();
    }
}
