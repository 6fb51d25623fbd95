// Texts and visibilities of the stock report's page header, as the report
// window computes them from its filter panel before each page header is
// printed.  The layout copies them into its header elements.
#pragma once

#include <memory>
#include <string>

class QImage;

namespace est026 {

struct CabecalhoEstoque {
    // Company logo; null when the company has none (the box stays empty).
    std::shared_ptr<const QImage> logo;
    // "Estoque Físico Valorizado Sintético" or "... Analítico (por Fornecedor)".
    std::string titulo;

    // Filter echoes: code, " - ", name shown beside the field.
    std::string linha;
    std::string camara;
    std::string contrato;
    std::string conservacao;
    std::string produto;
    std::string almoxarifado;
    // "<initial> à <final>".
    std::string dias;

    // Memo texts (grow the header downwards when long).
    std::string sif;
    std::string especieMovimento;

    // "Mix de Produto:" and its value.
    std::string mix;
    bool mixVisivel = false;
    // "Data Base:" and its value (the text shown in the base-date field).
    std::string dataBase;
    bool dataBaseVisivel = false;

    // The two check marks: available for sale only, blocked production.
    bool somenteDisponivelVenda = false;
    bool producaoBloqueada = false;

    // "Período:" and "<initial> a <final>".
    std::string periodo;
    bool periodoVisivel = false;
    // "Estoque em:" with the print date and time.
    bool estoqueEmVisivel = true;
};

} // namespace est026
