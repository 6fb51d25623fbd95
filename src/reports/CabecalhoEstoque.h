// Final texts and visibilities of the stock report's page header, as the
// report window's header step works them out once a run from the report's
// filter and the filter panel's captions.  The layout copies them into its
// header elements before each page header is printed.  The defaults are the
// layout's design texts, so a report printed without a handler shows what
// the designer drew.
#pragma once

#include "reports/EstoqueFiltro.h"

#include <memory>
#include <string>

class QImage;

namespace est026 {

struct CabecalhoEstoque {
    // Company logo; null when the company has none (the box stays empty).
    std::shared_ptr<const QImage> logo;
    // "Estoque Físico Valorizado Sintético" or "... Analítico (por Fornecedor)".
    std::string titulo = "Estoque Físico Valorizado";

    // Filter echoes: code, " - ", name shown beside the field.
    std::string linha = "<Todas>";
    std::string camara = "<Todas>";
    std::string contrato = "<Todas>";
    std::string conservacao = "<Todos>";
    std::string produto = "<Todas>";
    std::string almoxarifado = "<Todas>";
    // "<initial> à <final>".
    std::string dias = "0 à 9999";

    // Memo texts (grow the header downwards when long).
    std::string sif = "<Todos>";
    std::string especieMovimento = "<Todos>";

    // "Mix de Produto:" and its value.
    std::string mix;
    bool mixVisivel = true;
    // "Data Base:" and its value (the text shown in the base-date field).
    std::string dataBase;
    bool dataBaseVisivel = true;
    // "Comparar com:" and the second date of a comparison, beside the base date.
    std::string dataComparacao;
    bool dataComparacaoVisivel = false;

    // The two check marks: available for sale only, blocked production.
    bool somenteDisponivelVenda = false;
    bool producaoBloqueada = false;

    // "Período:" and "<initial> a <final>".
    std::string periodo;
    bool periodoVisivel = true;
    // "Estoque em:" with the print date and time.
    bool estoqueEmVisivel = true;
};

// What the filter panel shows, as the header echoes it: each code field's
// text and the name beside it, and the texts of the day and date fields.
struct LegendasPainel {
    struct Campo {
        std::string codigo;
        std::string nome;
    };
    Campo linha, camara, contrato, conservacao, produto, almoxarifado;
    std::string diasInicial, diasFinal;
    std::string periodoInicial, periodoFinal;
    std::string dataBase;
    std::string dataComparacao;
};

// The page header of a run with filter `filtro`, the panel showing
// `legendas`, and the company's `logo` (null: none).
CabecalhoEstoque MontaCabecalho(const EstoqueFiltro& filtro, const LegendasPainel& legendas,
                                std::shared_ptr<const QImage> logo);

} // namespace est026
