#include "reports/IdadeLayout.h"

#include "report/pipeline.h"
#include "report/report.h"
#include "ui/language.h"

#include <string>

using report::Align;
using report::Element;
using report::Font;
using report::Label;

namespace estoque {

namespace {

const Font kTituloColuna{"Arial", 8, true};
const Font kTexto{"Arial", 6};
const Font kMedida{"Arial", 6, false, true};
const Font kNumero{"Arial", 7};
const Font kTotal{"Arial", 7, true};
const Font kLinha{"Arial", 9, true};

const char* const kCaixas = formato::Caixas;
const char* const kDecimal = formato::Decimal;

// Band columns start here and share the rest of the printable width.
constexpr double kInicioFaixas = 84.0;
constexpr double kMedidaLeft = 64.0, kMedidaWidth = 19.0;
constexpr double kLinhaAltura = 3.2; // each of the three measures
constexpr double kTopoTitulos = 57.4;

std::string tr(int idioma, const char* pt, const char* es, const char* en)
{
    return ui::Translations{pt, es, en}.forLanguage(idioma);
}

struct Colunas {
    std::size_t faixas; // bands; one column more for the total
    double largura;
    explicit Colunas(std::size_t n, double printable)
        : faixas(n), largura((printable - kInicioFaixas) / static_cast<double>(n + 1))
    {
    }
    double left(std::size_t k) const { return kInicioFaixas + largura * static_cast<double>(k); }
};

// Field names of column k (k == faixas: the total).
std::string campo(const char* medida, std::size_t k, std::size_t faixas)
{
    return std::string(medida) + "_" + (k == faixas ? std::string("T") : std::to_string(k + 1));
}

const char* const kMedidas[] = {"CAIXAS", "PESO", "VALOR"};

// The three measures of every column: fields of the row (group == nullptr
// and !soma) or sums over a group or the report.
void grade(report::Band& b, const Colunas& c, double top, bool soma, const report::Group* g, const char* prefixo)
{
    for (std::size_t k = 0; k <= c.faixas; ++k)
        for (int m = 0; m < 3; ++m) {
            const std::string field = campo(kMedidas[m], k, c.faixas);
            const char* format = m == 0 ? kCaixas : kDecimal;
            // Empty cells where a band has no boxes; the total column as the
            // stock report prints it (a zero value shows).
            const bool blank = k < c.faixas || m < 2;
            Element e{.name = std::string(prefixo) + field,
                      .left = c.left(k),
                      .top = top + kLinhaAltura * m,
                      .width = c.largura - 0.8,
                      .font = soma ? kTotal : kNumero,
                      .align = Align::Right};
            if (soma)
                e.content = report::Calc{.field = field, .group = g, .format = format, .blankWhenZero = blank};
            else
                e.content = report::DataText{.field = field, .format = format, .blankWhenZero = blank};
            b.add(std::move(e));
        }
}

// "Caixas", "Peso (kg)", "Valor (R$)" on the three lines.
void medidas(report::Band& b, double top, int idioma, const char* prefixo)
{
    const std::string nomes[] = {tr(idioma, "Caixas", "Cajas", "Boxes"),
                                 tr(idioma, "Peso (kg)", "Peso (kg)", "Weight (kg)"),
                                 tr(idioma, "Valor (R$)", "Valor (R$)", "Value (R$)")};
    for (int m = 0; m < 3; ++m)
        b.add({.name = std::string(prefixo) + kMedidas[m],
               .left = kMedidaLeft,
               .top = top + kLinhaAltura * m + 0.3,
               .width = kMedidaWidth,
               .font = kMedida,
               .content = Label{nomes[m]}});
}

Element regua(std::string name, double top)
{
    return {.name = std::move(name), .top = top, .content = report::Line{.fullWidth = true}};
}

} // namespace

std::string TituloIdade(int idioma)
{
    return tr(idioma, "Estoque Físico Valorizado por Idade", "Stock Físico Valorizado por Antigüedad",
              "Valued Physical Stock by Age");
}

std::unique_ptr<report::ColumnPipeline> LinhasIdade(const est026::IdadeEstoque& idade)
{
    const std::size_t n = idade.limites.size() + 1;
    std::vector<report::Value> seqLinha, descLinha, codigo, descricao, empresa, usuario;
    std::vector<std::vector<report::Value>> valores(3 * (n + 1));
    for (const est026::IdadeLinha& l : idade.linhas)
        for (const est026::IdadeProduto& p : l.produtos) {
            seqLinha.emplace_back(l.sequencial);
            descLinha.emplace_back(l.descricao);
            codigo.emplace_back(p.codigo);
            descricao.emplace_back(p.descricao);
            empresa.emplace_back(idade.empresa);
            usuario.emplace_back(idade.usuario);
            for (std::size_t k = 0; k <= n; ++k) {
                const est026::IdadeValores& v = k < n ? p.faixas[k] : p.total;
                valores[3 * k].emplace_back(v.caixas);
                valores[3 * k + 1].emplace_back(v.peso);
                valores[3 * k + 2].emplace_back(v.valor);
            }
        }
    auto r = std::make_unique<report::ColumnPipeline>();
    r->addColumn("SEQUENCIAL_LINHA", std::move(seqLinha));
    r->addColumn("DESCRICAO_LINHA", std::move(descLinha));
    r->addColumn("CODIGO_PRODUTO", std::move(codigo));
    r->addColumn("DESCRICAO_PRODUTO", std::move(descricao));
    r->addColumn("P_EMPRESA", std::move(empresa));
    r->addColumn("USUARIO", std::move(usuario));
    for (std::size_t k = 0; k <= n; ++k)
        for (int m = 0; m < 3; ++m) r->addColumn(campo(kMedidas[m], k, n), std::move(valores[3 * k + m]));
    return r;
}

std::unique_ptr<report::Report> CriaRelatorioIdade(const est026::IdadeEstoque& idade, report::DataPipeline* linhas,
                                                   int idioma, AntesDoCabecalho antesDoCabecalho)
{
    auto rep = std::make_unique<report::Report>();
    report::Report& r = *rep;
    r.page = report::PageSetup{.width = 297, .height = 210};
    r.documentTitle = "EST026 - " + TituloIdade(idioma);
    r.allowPrintToFile = true;
    r.setPipeline(linhas);
    CabecalhoERodape(r, std::move(antesDoCabecalho));

    const std::vector<std::string> rotulos = est026::RotulosFaixas(idade.limites, idioma);
    const Colunas c(rotulos.size(), r.page.printableWidth());

    // Column titles.
    report::Band& h = r.pageHeader;
    auto titulo = [&](std::string name, std::string text, double left, double width, Align align) {
        h.add({.name = std::move(name),
               .left = left,
               .top = kTopoTitulos,
               .width = width,
               .font = kTituloColuna,
               .align = align,
               .content = Label{std::move(text)},
               .shiftRelativeTo = elemento::EspecieMovimento});
    };
    h.add(regua("ppLineColunas", 56.6)).shiftRelativeTo = elemento::EspecieMovimento;
    titulo("ppLabelColProduto", tr(idioma, "Produto", "Producto", "Product"), 1.6, 11.6, Align::Left);
    titulo("ppLabelColDescricao", tr(idioma, "Descrição", "Descripción", "Description"), 13.5, 40, Align::Left);
    for (std::size_t k = 0; k <= c.faixas; ++k)
        titulo("ppLabelColFaixa" + std::to_string(k + 1),
               k < c.faixas ? rotulos[k] : tr(idioma, "Total", "Total", "Total"), c.left(k), c.largura - 0.8,
               Align::Right);

    // Product lines.
    report::Group& g = GrupoDaLinha(r, tr(idioma, "Linha", "Línea", "Line"));

    report::Band& d = r.detail;
    d.height = 3 * kLinhaAltura + 0.8;
    d.add({.name = "ppDBTextCodigo",
           .left = 0,
           .top = 0.5,
           .width = 12.4,
           .font = kTexto,
           .align = Align::Right,
           .content = report::DataText{.field = "CODIGO_PRODUTO"}});
    d.add({.name = "ppDBTextDescricao",
           .left = 13.5,
           .top = 0.5,
           .width = 50.0,
           .font = kTexto,
           .content = report::DataText{.field = "DESCRICAO_PRODUTO"}});
    medidas(d, 0, idioma, "ppLabelMedida");
    grade(d, c, 0.3, false, nullptr, "ppDBText");

    g.footer.height = 3 * kLinhaAltura + 1.6;
    g.footer.add({.name = "ppLineGrupoTotal",
                  .left = kMedidaLeft,
                  .top = 0.2,
                  .width = r.page.printableWidth() - kMedidaLeft,
                  .content = report::Line{.weight = 0.5}});
    g.footer.add({.name = "ppLabelTotalLinha",
                  .left = 13.5,
                  .top = 0.8,
                  .width = 50.0,
                  .font = kTotal,
                  .content = Label{tr(idioma, "Total da linha", "Total de la línea", "Line total")}});
    medidas(g.footer, 0.5, idioma, "ppLabelGrupoMedida");
    grade(g.footer, c, 0.8, true, &g, "ppDBCalcGrupo");

    // Grand totals and the chart, on a page of their own.
    report::Band& s = r.summary;
    s.newPage = true;
    s.height = 126;
    s.add({.name = "ppLabelTotalGeral",
           .left = 13.5,
           .top = 1.0,
           .width = 50.0,
           .font = kLinha,
           .content = Label{tr(idioma, "Total geral", "Total general", "Grand total")}});
    medidas(s, 0.8, idioma, "ppLabelTotalMedida");
    grade(s, c, 1.1, true, nullptr, "ppDBCalcTotal");
    s.add(regua("ppLineResumo", 12.0));
    s.add({.name = "ppLabelGrafico",
           .left = 0,
           .top = 14.0,
           .width = 200,
           .font = kLinha,
           .content = Label{tr(idioma, "Valor (R$) por linha de produto e idade em dias",
                               "Valor (R$) por línea de producto y antigüedad en días",
                               "Value (R$) by product line and age in days")}});
    report::Chart chart;
    chart.format = kDecimal;
    chart.axisFormat = kCaixas;
    for (const est026::IdadeLinha& l : idade.linhas) chart.categories.push_back(l.descricao);
    for (std::size_t k = 0; k < rotulos.size(); ++k) {
        report::ChartSeries serie{.name = rotulos[k], .color = est026::CorFaixa(k), .values = {}};
        for (const est026::IdadeLinha& l : idade.linhas) serie.values.push_back(l.faixas[k].valor);
        chart.series.push_back(std::move(serie));
    }
    s.add({.name = GraficoIdade,
           .left = 0,
           .top = 20.0,
           .width = r.page.printableWidth(),
           .height = 104.0,
           .font = Font{"Arial", 7},
           .content = std::move(chart)});
    return rep;
}

} // namespace estoque
