// Where the stock lies: the report's filtered boxes totalled by warehouse
// and chamber, at one position or side by side at several (the dates of a
// comparison), as a plain value: what the summary page of totals by
// warehouse and chamber prints and the sheet "Almoxarifados" is written from.
#pragma once

#include "reports/ValoresEstoque.h"

#include <string>
#include <vector>

namespace db {
class Query;
}

namespace est026 {

struct CamaraTotais {
    bool semCamara = false; // the warehouse's boxes without a chamber
    double codigo = 0; // CODIGO_CAMARA
    std::string descricao;
    std::vector<Valores> posicoes; // one a position (zeros where it has none)
    // "101 - Câmara 01", or "<Sem Câmara>".
    std::string texto() const;
};

struct AlmoxarifadoTotais {
    double codigo = 0; // CODIGO_ALMOXARIFADO
    std::string nome;
    std::vector<CamaraTotais> camaras; // by chamber code, the boxes without one last
    std::vector<Valores> total; // one a position
    // "1 - Almoxarifado Central".
    std::string texto() const;
};

struct TotaisAlmoxarifado {
    std::size_t posicoes = 1;
    std::vector<AlmoxarifadoTotais> almoxarifados; // by warehouse code
    std::vector<Valores> total; // grand totals, one a position
    std::size_t camaras() const; // chamber rows over all warehouses
};

// The rows of the open warehouse statement (q_almoxarifado_sql.h): one
// position.
TotaisAlmoxarifado LeTotaisAlmoxarifado(db::Query& q);

// Positions side by side (each of one position), in their order: every
// warehouse and chamber of any of them, zeros where a position has none.
TotaisAlmoxarifado JuntaPosicoes(const std::vector<TotaisAlmoxarifado>& posicoes);

} // namespace est026
