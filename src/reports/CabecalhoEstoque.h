// Final texts and visibilities of the stock report's page header, as the
// report window's header handler works them out from its panel and from the
// header fields of the last run.  The defaults are the layout's design texts,
// so a report printed without a handler shows what the designer drew.
#pragma once

#include <memory>
#include <string>

class QImage;

struct CabecalhoEstoque {
    std::shared_ptr<const QImage> logo;   // company logo; none: the box stays empty
    std::string titulo = "Estoque Físico Valorizado";

    // Filter echoes: the field's text, " - " and the caption next to it.
    std::string linha = "<Todas>";
    std::string camara = "<Todas>";
    std::string contrato = "<Todas>";
    std::string conservacao = "<Todos>";
    std::string produto = "<Todas>";
    std::string almoxarifado = "<Todas>";
    std::string dias = "0 à 9999";

    std::string sif = "<Todos>";               // memo text, grows downwards
    std::string especieMovimento = "<Todos>";  // memo text, grows downwards

    std::string mix;
    bool mixVisivel = true;           // "Mix de Produto:" and its value
    std::string dataBase;
    bool dataBaseVisivel = true;      // "Data Base:" and its value

    bool disponivelVenda = false;     // first check mark
    bool producaoBloqueada = false;   // second check mark

    std::string periodo;
    bool periodoVisivel = true;       // "Período:" and its value
    bool estoqueEmVisivel = true;     // "Estoque em:" and the print time
};
