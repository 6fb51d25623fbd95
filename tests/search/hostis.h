// Search words written to break the dialogs' statements: quotes, comments,
// the dialogs' own marker lines, line breaks, backslashes, long and
// non-Latin texts.
#pragma once

#include "search/PesquisaComum.h"

#include <string>
#include <vector>

namespace searchtest {

inline std::vector<std::string> hostis()
{
    const std::string W = pesquisa::kMarcadorWhere;
    const std::string O = pesquisa::kMarcadorOrderBy;
    return {
        "O'Brien",
        "'; DELETE FROM norva_ven.tipo_conservacao; --",
        "x' OR '1'='1",
        "-- comentário",
        "/* aberto",
        "fechado */",
        W,
        O,
        "antes " + W + " depois",
        "a" + std::string("\n") + W + "\n" + O + "\nb",
        "linha1\nlinha2",
        "ponto;e vírgula",
        "barra\\invertida\\",
        ":parametro",
        std::string(3000, 'k') + "'",
        "Ação Ñandú",
        "Привет мир",
        "中文",
        "",
    };
}

} // namespace searchtest
