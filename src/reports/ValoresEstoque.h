// Boxes, weight (kg) and value (R$) of some stock, summed: what every form
// of the valued stock report totals, per product, line, band, warehouse or
// chamber.
#pragma once

namespace est026 {

struct Valores {
    double caixas = 0;
    double peso = 0;
    double valor = 0;
    Valores& operator+=(const Valores& o)
    {
        caixas += o.caixas;
        peso += o.peso;
        valor += o.valor;
        return *this;
    }
};

} // namespace est026
