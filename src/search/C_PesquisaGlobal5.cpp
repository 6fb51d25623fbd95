/*
 * Opens the caller's statement in the shared search dialog, runs the window and copies one column
 * of the accepted row into the result.
 */
#include "search/C_PesquisaGlobal5.h"

TF_PesquisaGlobal5* F_PesquisaGlobal5 = nullptr;

TF_PesquisaGlobal5::TF_PesquisaGlobal5(QWidget* parent) : TF_PesquisaDialogo(parent, Opcoes{})
{
    setObjectName(QStringLiteral("F_PesquisaGlobal5"));
    resize(540, 438);
}

TF_PesquisaGlobal5::~TF_PesquisaGlobal5() = default;

db::Variant TF_PesquisaGlobal5::Open(const std::string& SQL, int ResultField, int DefaultField, int DefaultOperator,
                                     pgStyle Style, const std::string& OrderField)
{
    // Declared first, so it is destroyed last, when the field's value has already been copied into
    // the result.
    FechaAoSair fecha{*this};
    abreConsulta(SQL, DefaultField, DefaultOperator, Style == pgWordSearch, OrderField);
    db::Variant result = db::Variant::null();
    if (executa() && query_.active()) {
        const db::Field& campo = query_.field(ResultField - 1); // raises when out of range
        if (query_.recordCount() > 0) result = campo.value();
    }
    return result;
}
