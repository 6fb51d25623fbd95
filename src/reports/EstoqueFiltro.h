// The valued stock report's filter: what the filter panel asks for, read
// once by the report window's run after its checks (codes as numbers, the
// list filters, dates and options).  The report statement, its parameters
// and the page header's texts are worked out from this value alone.
#pragma once

#include "db/variant.h"

#include <cstdint>
#include <optional>
#include <string>

namespace est026 {

struct EstoqueFiltro {
    // Codes; 0 means every one.
    int32_t empresa = 0;
    int32_t almoxarifado = 0;
    int32_t linha = 0; // the line's code as typed
    double sequencialLinha = 0; // its sequence number (0: every line)
    int32_t camara = 0; // -1: boxes without chamber
    int32_t contrato = 0; // -1: boxes without contract
    int32_t conservacao = 0;
    double produto = 0;

    // Days in stock, initial and final.
    double diasInicial = 0;
    double diasFinal = 9999;

    // Product classes.
    bool tendal = true;
    bool desossa = true;
    bool miudos = true;
    bool subProduto = true;

    // Production period (the dates as the fields hold them; either may be
    // missing when the period is off).
    bool periodo = false;
    std::optional<db::DateTime> periodoInicial;
    std::optional<db::DateTime> periodoFinal;

    // Stock at a base date instead of now.
    bool usaDataBase = false;
    std::optional<db::DateTime> dataBase;
    // Compared with the stock at a second date (base-date mode only).
    bool comparaData = false;
    std::optional<db::DateTime> dataComparacao;
    // The report ends with its totals by warehouse and chamber.
    bool totaisAlmoxarifado = false;

    bool somenteDisponivelVenda = false;
    bool producaoBloqueada = false;
    // 0: synthetic (by product); 1: analytic (by product and supplier).
    int opcao = 0;

    // List filters, kept in the session's keyed lists (2: SIF numbers,
    // 3: movement kinds, 4: products of the mix): whether each is used and
    // its text for the page header.
    bool filtraSIF = false;
    bool filtraEspecieMovimento = false;
    bool filtraMixProduto = false;
    std::string cabecalhoSIF;
    std::string cabecalhoEspecieMovimento;
    std::string cabecalhoMixProduto;
};

} // namespace est026
