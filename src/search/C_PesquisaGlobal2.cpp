/*
 * Runs the shared search dialog with its own operators and options, then returns one column of the
 * accepted row. Open wraps the caller's SELECT, opens it before the window's fields are filled,
 * and closes it through a local guard on leaving.
 */
#include "search/C_PesquisaGlobal2.h"

TF_PesquisaGlobal2* F_PesquisaGlobal2 = nullptr;

namespace {
TF_PesquisaDialogo::Opcoes opcoes2()
{
    TF_PesquisaDialogo::Opcoes o;
    o.operadores = pesquisa::Operadores2();
    o.botaoNoPainel = true;
    o.contaLinhas = false;
    o.escondeRowid = false;
    o.enterNoPainel = true;
    o.selecionaTexto = false;
    return o;
}
} // namespace

TF_PesquisaGlobal2::TF_PesquisaGlobal2(QWidget* parent) : TF_PesquisaDialogo(parent, opcoes2())
{
    setObjectName(QStringLiteral("F_PesquisaGlobal2"));
    resize(705, 440);
}

TF_PesquisaGlobal2::~TF_PesquisaGlobal2() = default;

db::Variant TF_PesquisaGlobal2::Open(const std::string& SQL, int ResultField_, int DefaultField, int DefaultOperator,
                                     pgStyle Style)
{
    struct Fecha {
        TF_PesquisaGlobal2* f;
        ~Fecha()
        {
            f->consulta().close();
            f->atualizaGrade();
        }
    } fecha{this};
    montaConsulta("SELECT * FROM (", SQL, ")", std::string());
    query_.open();
    estilo(Style == pgWordSearch);
    preencheColunas(DefaultField, DefaultOperator, false);
    db::Variant result = db::Variant::null();
    if (executa() && query_.active()) {
        // The field is looked up before the rows are counted, so a wrong ResultField_ raises even
        // on an empty result.
        const db::Field& campo = query_.field(ResultField_ - 1);
        if (query_.recordCount() > 0) result = campo.value();
    }
    return result;
}
