#include "reports/ColunasEstoque.h"

#include "reports/IdadeEstoque.h"
#include "ui/language.h"

namespace estoque {

namespace {

using relatorio::Coluna;
using relatorio::Formato;

std::string tr(int idioma, const char* pt, const char* es, const char* en)
{
    return ui::Translations{pt, es, en}.forLanguage(idioma);
}

} // namespace

report::PageSetup PaginaPaisagem() { return report::PageSetup{.width = 297, .height = 210}; }

relatorio::Colunas ColunasEstoque(bool comFornecedor)
{
    using report::Align;
    relatorio::Colunas c;
    c.push_back({.campo = "CODIGO_PRODUTO",
                 .titulo = "Produto",
                 .left = 0.0,
                 .largura = 12.4,
                 .alinhamento = Align::Right,
                 .lugarTitulo = relatorio::LugarTitulo{1.6, 11.6, Align::Left}});
    c.push_back({.campo = "DESCRICAO_PRODUTO",
                 .titulo = "Descrição",
                 .left = 13.5,
                 .largura = 58.7,
                 .lugarTitulo = relatorio::LugarTitulo{13.5, 14.3, Align::Left}});
    if (comFornecedor)
        c.push_back({.campo = "RAZAO_SOCIAL", .left = 74.3, .largura = 46.0, .tituloPlanilha = "Fornecedor"});
    c.push_back({.campo = "CAIXAS",
                 .titulo = "Caixas",
                 .formato = Formato::Caixas,
                 .left = 128.0,
                 .largura = 9.6,
                 .vazioQuandoZero = true,
                 .totaliza = true,
                 .lugarTitulo = relatorio::LugarTitulo{127.9, 9.5, Align::Right}});
    c.push_back({.campo = "PESO",
                 .titulo = "Peso",
                 .formato = Formato::Decimal,
                 .left = 140.0,
                 .largura = 15.9,
                 .vazioQuandoZero = true,
                 .totaliza = true,
                 .tituloPlanilha = "Peso (kg)",
                 .lugarTitulo = relatorio::LugarTitulo{148.4, 7.4, Align::Left}});
    c.push_back({.campo = "VALOR_UNITARIO",
                 .titulo = "Valor Unit.",
                 .formato = Formato::Decimal,
                 .left = 158.8,
                 .largura = 14.8,
                 .tituloPlanilha = "Valor Unit. (R$/kg)",
                 .lugarTitulo = relatorio::LugarTitulo{158.7, 14.8, Align::Right}});
    c.push_back({.campo = "VALOR_TOTAL",
                 .titulo = "Valor Total",
                 .formato = Formato::Decimal,
                 .left = 175.0,
                 .largura = 21.5,
                 .totaliza = true,
                 .tituloPlanilha = "Valor Total (R$)",
                 .lugarTitulo = relatorio::LugarTitulo{174.9, 21.5, Align::Right}});
    return c;
}

relatorio::Colunas ColunasIdade(const std::vector<int>& limites, int idioma)
{
    using report::Align;
    // The bands' columns start here and share the rest of the printable
    // width, one more for the total; each prints a little narrower than its
    // share.
    constexpr double kInicioFaixas = 84.0;
    const std::vector<std::string> rotulos = est026::RotulosFaixas(limites, idioma);
    const std::size_t faixas = rotulos.size();
    const double largura = (PaginaPaisagem().printableWidth() - kInicioFaixas) / static_cast<double>(faixas + 1);

    relatorio::Colunas c;
    c.push_back({.campo = "CODIGO_PRODUTO",
                 .titulo = tr(idioma, "Produto", "Producto", "Product"),
                 .left = 0,
                 .largura = 12.4,
                 .alinhamento = Align::Right,
                 .lugarTitulo = relatorio::LugarTitulo{1.6, 11.6, Align::Left}});
    c.push_back({.campo = "DESCRICAO_PRODUTO",
                 .titulo = tr(idioma, "Descrição", "Descripción", "Description"),
                 .left = 13.5,
                 .largura = 50.0,
                 .lugarTitulo = relatorio::LugarTitulo{13.5, 40, Align::Left}});
    struct Medida {
        const char* campo;
        std::string titulo;
        Formato formato;
    };
    const Medida medidas[] = {{"CAIXAS", tr(idioma, "Caixas", "Cajas", "Boxes"), Formato::Caixas},
                              {"PESO", tr(idioma, "Peso (kg)", "Peso (kg)", "Weight (kg)"), Formato::Decimal},
                              {"VALOR", tr(idioma, "Valor (R$)", "Valor (R$)", "Value (R$)"), Formato::Decimal}};
    for (std::size_t k = 0; k <= faixas; ++k) {
        const bool total = k == faixas;
        for (int m = 0; m < 3; ++m)
            c.push_back({.campo = std::string(medidas[m].campo) + "_" + (total ? "T" : std::to_string(k + 1)),
                         .titulo = medidas[m].titulo,
                         .formato = medidas[m].formato,
                         .left = kInicioFaixas + largura * static_cast<double>(k),
                         .largura = largura - 0.8,
                         // Empty where a band has no boxes; the total's value
                         // prints as the stock report's does (a zero shows).
                         .vazioQuandoZero = !total || m < 2,
                         .totaliza = true,
                         .linha = m,
                         .grupo = total ? tr(idioma, "Total", "Total", "Total") : rotulos[k]});
    }
    return c;
}

} // namespace estoque
