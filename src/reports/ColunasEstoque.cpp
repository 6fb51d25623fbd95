/*
 * Builds the column lists that the page layouts and the workbook sheets share, each column with
 * its field, title, format, place and whether it is summed. The stock report's places are fixed,
 * while those of the ageing and comparison reports are worked out from the landscape page and the
 * number of bands or dates. The measures' names and their values come from two separate functions
 * that must keep the same order, because they are matched by index. The warehouse totals start
 * from a finished list and reuse its summed columns.
 */
#include "reports/ColunasEstoque.h"

#include "reports/IdadeEstoque.h"
#include "ui/language.h"

#include <algorithm>

namespace estoque {

namespace {

using relatorio::Coluna;
using relatorio::Formato;

std::string tr(int idioma, const char* pt, const char* es, const char* en)
{
    return ui::Translations{pt, es, en}.forLanguage(idioma);
}

} // namespace

// The lists below that depend on the width measure this page, so a report that prints them has to
// use it too, or its last columns will miss the right margin.
report::PageSetup PaginaPaisagem() { return report::PageSetup{.width = 297, .height = 210}; }

// Leaving out the supplier moves nothing: its space, 74.3 to 120.3, stays blank and the measures
// still begin at 128.0. `lugarTitulo` gives a title a place other than its values': the weights
// span 140.0 to 155.9, their title 148.4 to 155.8.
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
    // The one measure that is not summed, because prices per kilo do not add up to anything.
    c.push_back({.campo = "VALOR_UNITARIO",
                 .titulo = "Valor Unit.",
                 .formato = Formato::Decimal,
                 .left = 158.8,
                 .largura = 14.8,
                 .tituloPlanilha = "Valor Unit. (R$/kg)",
                 .lugarTitulo = relatorio::LugarTitulo{158.7, 14.8, Align::Right}});
    // Has no `vazioQuandoZero`, unlike boxes and weight, so a value of zero is printed.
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

// After the two text columns come three for each band and three for the total: four bands give 2 +
// 5 * 3 = 17 columns. The three of a band share one left and one width and are told apart by
// `linha`, 0 to 2.
relatorio::Colunas ColunasIdade(const std::vector<int>& limites, int idioma)
{
    using report::Align;
    // The bands' columns start here and share the rest of the printable
    // width, one more for the total; each prints a little narrower than its
    // share.
    constexpr double kInicioFaixas = 84.0;
    const std::vector<std::string> rotulos = est026::RotulosFaixas(limites, idioma);
    const std::size_t faixas = rotulos.size();
    // The number of bands is taken from the labels, not from `limites`. The extra share is the
    // total's and also keeps the divisor above zero; four labels cut the space right of 84.0 into
    // five equal parts.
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
    // The index is also the printed line, and value must stay last: the zero rule below tells it
    // from the other two by `m < 2`.
    const Medida medidas[] = {{"CAIXAS", tr(idioma, "Caixas", "Cajas", "Boxes"), Formato::Caixas},
                              {"PESO", tr(idioma, "Peso (kg)", "Peso (kg)", "Weight (kg)"), Formato::Decimal},
                              {"VALOR", tr(idioma, "Valor (R$)", "Valor (R$)", "Value (R$)"), Formato::Decimal}};
    // Goes one step past the last band, where k equals `faixas` and stands for the total. With
    // three bands the fields run from CAIXAS_1 to VALOR_3 and end with CAIXAS_T, PESO_T and
    // VALOR_T, which start three shares right of 84.0. `rotulos` has no entry for that step, so
    // its name is chosen before the label is looked up.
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

// The order is binding: ColunasComparacao takes the names one after another, and the comparison's
// rows pair them by index with ValoresDasMedidas.
std::vector<std::string> CamposDasMedidas(std::size_t posicoes)
{
    if (posicoes == 1) return {"CAIXAS", "PESO", "VALOR_TOTAL"};
    std::vector<std::string> campos;
    for (std::size_t p = 1; p <= posicoes; ++p)
        for (const char* m : {"CAIXAS_", "PESO_", "VALOR_"}) campos.push_back(m + std::to_string(p));
    campos.insert(campos.end(), {"DIFERENCA_PESO", "DIFERENCA_VALOR"});
    return campos;
}

// Needs at least one position. Positions of 10 boxes, 200 kg, 3000 and of 12 boxes, 250 kg, 3600
// give 10, 200, 3000, 12, 250, 3600, 50, 600: the differences are the last less the first, and
// boxes have none. A single position returns early, as its names have no differences either.
std::vector<double> ValoresDasMedidas(const std::vector<est026::Valores>& posicoes)
{
    std::vector<double> v;
    for (const est026::Valores& p : posicoes) v.insert(v.end(), {p.caixas, p.peso, p.valor});
    if (posicoes.size() == 1) return v;
    const est026::Valores& primeira = posicoes.front();
    const est026::Valores& ultima = posicoes.back();
    v.insert(v.end(), {ultima.peso - primeira.peso, ultima.valor - primeira.valor});
    return v;
}

relatorio::Colunas ColunasComparacao(bool comFornecedor, const std::vector<std::string>& datas, int idioma)
{
    using report::Align;
    // The measures from here to the right margin: boxes, weight and value
    // under each date, then the two differences; a millimetre between two.
    constexpr double kCaixas = 13, kPeso = 19, kValor = 22, kEntre = 1;
    // Two dates take 2 * 57 = 114 and the differences 19 + 22 + 1 = 42, so the measures start 156
    // mm before the right margin. Nothing follows the last difference, hence a single gap in that
    // part.
    const double medidas =
        static_cast<double>(datas.size()) * (kCaixas + kPeso + kValor + 3 * kEntre) + kPeso + kValor + kEntre;
    const double inicio = PaginaPaisagem().printableWidth() - medidas;

    relatorio::Colunas c;
    c.push_back({.campo = "CODIGO_PRODUTO",
                 .titulo = tr(idioma, "Produto", "Producto", "Product"),
                 .left = 0,
                 .largura = 12.4,
                 .alinhamento = Align::Right,
                 .lugarTitulo = relatorio::LugarTitulo{1.6, 11.6, Align::Left}});
    // In both forms the text ends 1 mm before the measures. Without a supplier the description
    // fills that space itself; with one it stops at 73.5 and the supplier runs from 74.5 to
    // `inicio` - 1.
    c.push_back({.campo = "DESCRICAO_PRODUTO",
                 .titulo = tr(idioma, "Descrição", "Descripción", "Description"),
                 .left = 13.5,
                 .largura = comFornecedor ? 60.0 : inicio - 14.5});
    if (comFornecedor)
        c.push_back({.campo = "RAZAO_SOCIAL",
                     .titulo = tr(idioma, "Fornecedor", "Proveedor", "Supplier"),
                     .left = 74.5,
                     .largura = inicio - 75.5});
    const std::vector<std::string> campos = CamposDasMedidas(datas.size());
    const std::string caixas = tr(idioma, "Caixas", "Cajas", "Boxes");
    const std::string peso = tr(idioma, "Peso (kg)", "Peso (kg)", "Weight (kg)");
    const std::string valor = tr(idioma, "Valor (R$)", "Valor (R$)", "Value (R$)");
    double left = inicio;
    std::size_t i = 0;
    // Each call takes the next field name and moves `left` on, so the calls must follow the order
    // of CamposDasMedidas; one call too many makes `at` throw. The returned pointer is good only
    // until the next call, whose push_back may move the columns.
    auto medida = [&](const std::string& titulo, relatorio::Formato formato, double largura, const std::string& grupo) {
        c.push_back({.campo = campos.at(i++),
                     .titulo = titulo,
                     .formato = formato,
                     .left = left,
                     .largura = largura,
                     .totaliza = true,
                     .grupo = grupo});
        left += largura + kEntre;
        return &c.back();
    };
    for (const std::string& data : datas) {
        medida(caixas, relatorio::Formato::Caixas, kCaixas, data);
        medida(peso, relatorio::Formato::Decimal, kPeso, data);
        medida(valor, relatorio::Formato::Decimal, kValor, data);
    }
    const std::string diferenca = tr(idioma, "Diferença", "Diferencia", "Difference");
    const std::string ultima = std::to_string(datas.size());
    // The operands repeat the direction used in ValoresDasMedidas: with two dates, PESO_2 less
    // PESO_1. The longer sheet title tells this column from the weights under the dates, which
    // bear the same page title.
    relatorio::Coluna* p = medida(peso, relatorio::Formato::DiferencaDecimal, kPeso, diferenca);
    p->tituloPlanilha = diferenca + " " + peso;
    p->diferencaDe = "PESO_" + ultima;
    p->diferencaMenos = "PESO_1";
    relatorio::Coluna* v = medida(valor, relatorio::Formato::DiferencaDecimal, kValor, diferenca);
    v->tituloPlanilha = diferenca + " " + valor;
    v->diferencaDe = "VALOR_" + ultima;
    v->diferencaMenos = "VALOR_1";
    return c;
}

// The summed columns are copied unchanged, so these totals stand under the report's own figures.
// The label takes the space left of the leftmost one, less 1 mm: for the stock report, with boxes
// at 128.0, it is 127.0 wide. The unit price is not summed and drops out, leaving its place blank.
relatorio::Colunas ColunasAlmoxarifados(const relatorio::Colunas& doRelatorio, int idioma)
{
    relatorio::Colunas c;
    // The starting value is an upper limit that only a list without summed columns would keep.
    double primeira = PaginaPaisagem().printableWidth();
    for (const relatorio::Coluna& r : doRelatorio)
        if (r.totaliza) primeira = std::min(primeira, r.left);
    c.push_back({.campo = "CAMARA",
                 .titulo = tr(idioma, "Almoxarifado / Câmara", "Almacén / Cámara", "Warehouse / Chamber"),
                 .left = 0,
                 .largura = primeira - 1,
                 .tituloPlanilha = tr(idioma, "Câmara", "Cámara", "Chamber")});
    for (const relatorio::Coluna& r : doRelatorio)
        if (r.totaliza) c.push_back(r);
    return c;
}

} // namespace estoque
