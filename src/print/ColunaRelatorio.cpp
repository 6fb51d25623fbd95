/*
 * Maps each column format to its page pattern, sheet format and decimals, and works out a column's
 * alignment and titles, where an explicit setting wins over the value derived from the format or
 * the column.
 */
#include "print/ColunaRelatorio.h"

namespace relatorio {

const char* padraoPagina(Formato f)
{
    switch (f) {
    case Formato::Texto: return "";
    case Formato::Caixas: return "#,0;-#,0";
    case Formato::Decimal: return "#,0.000;-#,0.000";
    case Formato::DiferencaCaixas: return "+#,0;-#,0;0";
    case Formato::DiferencaDecimal: return "+#,0.000;-#,0.000;0.000";
    }
    return "";
}

const char* formatoPlanilha(Formato f)
{
    switch (f) {
    case Formato::Texto: return "";
    case Formato::Caixas: return "#,##0";
    case Formato::Decimal: return "#,##0.000";
    // The sections are positive;negative;zero: 1234 shows as +1,234, -5 as a red -5, and 0 without
    // a sign.
    case Formato::DiferencaCaixas: return "+#,##0;[Red]-#,##0;0";
    case Formato::DiferencaDecimal: return "+#,##0.000;[Red]-#,##0.000;0.000";
    }
    return "";
}

int casasDecimais(Formato f) { return f == Formato::Decimal || f == Formato::DiferencaDecimal ? 3 : 0; }

bool numerico(Formato f) { return f != Formato::Texto; }

report::Align Coluna::alinhamentoNaPagina() const
{
    if (alinhamento) return *alinhamento;
    return numerico(formato) ? report::Align::Right : report::Align::Left;
}

LugarTitulo Coluna::lugarDoTitulo() const
{
    if (lugarTitulo) return *lugarTitulo;
    // Goes through alinhamentoNaPagina, so a title follows its values even when their alignment
    // was set explicitly.
    return {left, largura, alinhamentoNaPagina()};
}

std::string Coluna::tituloNaPlanilha() const
{
    if (!tituloPlanilha.empty()) return tituloPlanilha;
    return grupo.empty() ? titulo : titulo + " " + grupo;
}

} // namespace relatorio
