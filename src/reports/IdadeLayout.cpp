/*
 * Lays out the printed ageing report from an IdadeEstoque. LinhasIdade flattens the tree into a
 * column pipeline with one row a product, and CriaRelatorioIdade builds the bands whose fields
 * read those columns, with group and report sums under them. The two meet through ColunasIdade,
 * which gives both the field names and the order of the measures, so both must be called with the
 * same IdadeEstoque. The chart does not use the pipeline: its values are taken from the tree when
 * the report is created.
 */
#include "reports/IdadeLayout.h"

#include "report/pipeline.h"
#include "report/report.h"
#include "reports/ColunasEstoque.h"
#include "ui/language.h"

#include <string>

using report::Align;
using report::Element;
using report::Font;
using report::Label;

namespace estoque {

namespace {

const Font kTituloColuna{"Arial", 8, true};
const Font kMedida{"Arial", 6, false, true};
const Font kTotal{"Arial", 7, true};
const Font kLinha{"Arial", 9, true};

constexpr double kMedidaLeft = 64.0, kMedidaWidth = 19.0;
// Multiplied by a column's linha, which places the measures of a band under one another.
constexpr double kLinhaAltura = 3.2; // each of the three measures
constexpr double kTopoTitulos = 57.4;

std::string tr(int idioma, const char* pt, const char* es, const char* en)
{
    return ui::Translations{pt, es, en}.forLanguage(idioma);
}

// The measures of every band's column, one under another: fields of the
// row (soma false) or sums over the group `g` (none: the report).
void grade(report::Band& b, const relatorio::Colunas& colunas, double top, bool soma, const report::Group* g)
{
    // The text columns are skipped, as callers place those themselves. A measure with linha 2 and
    // a top of 0.3 lands at 0.3 + 2 * 3.2 = 6.7.
    for (const relatorio::Coluna& c : colunas) {
        if (!relatorio::numerico(c.formato)) continue;
        const double y = top + kLinhaAltura * c.linha;
        b.add(soma ? SomaDaColuna(c, g, y) : CampoDaColuna(c, y));
    }
}

// The measures' names ("Caixas", "Peso (kg)", "Valor (R$)") on their lines,
// as the first band's columns name them.
void medidas(report::Band& b, const relatorio::Colunas& colunas, double top, const char* prefixo)
{
    // Remembers the first measure's group; the loop stops at the next group, so the names are
    // printed once at the left and not again for each band. The line number ends the element's
    // name, and the caller's prefix keeps the names of different report bands apart.
    const std::string* primeira = nullptr;
    for (const relatorio::Coluna& c : colunas) {
        if (!relatorio::numerico(c.formato)) continue;
        if (!primeira) primeira = &c.grupo;
        if (c.grupo != *primeira) break;
        b.add({.name = std::string(prefixo) + std::to_string(c.linha),
               .left = kMedidaLeft,
               .top = top + kLinhaAltura * c.linha + 0.3,
               .width = kMedidaWidth,
               .font = kMedida,
               .content = Label{c.titulo}});
    }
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

// Returns one row for each product, with the line's and the report's texts repeated on it, because
// the pipeline is flat and the group has to find its key on every row. A line without products
// gives no row.
std::unique_ptr<report::ColumnPipeline> LinhasIdade(const est026::IdadeEstoque& idade)
{
    const std::size_t n = idade.limites.size() + 1;
    std::vector<report::Value> seqLinha, descLinha, codigo, descricao, empresa, usuario;
    // Three measures for each band and three for the product's total: five limits make n = 6 and
    // 21 columns.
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
                // The turn k == n is the total, stored as if it were one more band after the last.
                // The weight of the third band (k = 2) goes to valores[7].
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
    // The bands' measures in the description's order: band by band, the
    // boxes, the weight and the value of each.
    std::size_t i = 0;
    // The numeric columns must come in the order in which valores was filled, since they are
    // matched by position alone; at() throws if there are more of them than vectors. Only campo
    // and formato are read here, so the field names must be the same in every language for the
    // layout's fields to find their data.
    for (const relatorio::Coluna& c : ColunasIdade(idade.limites, ui::LangPortuguese))
        if (relatorio::numerico(c.formato)) r->addColumn(c.campo, std::move(valores.at(i++)));
    return r;
}

std::unique_ptr<report::Report> CriaRelatorioIdade(const est026::IdadeEstoque& idade, report::DataPipeline* linhas,
                                                   int idioma, AntesDoCabecalho antesDoCabecalho)
{
    auto rep = std::make_unique<report::Report>();
    report::Report& r = *rep;
    r.page = PaginaPaisagem();
    r.documentTitle = "EST026 - " + TituloIdade(idioma);
    r.allowPrintToFile = true;
    r.setPipeline(linhas);
    CabecalhoERodape(r, std::move(antesDoCabecalho));

    // Holds one label for each band in the same order as faixas, so that the index k in the chart
    // serves for both.
    const std::vector<std::string> rotulos = est026::RotulosFaixas(idade.limites, idioma);
    const relatorio::Colunas colunas = ColunasIdade(idade.limites, idioma);

    // Column titles: the texts', then each band's name over its measures.
    report::Band& h = r.pageHeader;
    // The rule and the titles below it shift with the same header element, which keeps them
    // together when it moves.
    h.add(regua("ppLineColunas", 56.6)).shiftRelativeTo = elemento::EspecieMovimento;
    int faixa = 0;
    for (std::size_t i = 0; i < colunas.size(); ++i) {
        const relatorio::Coluna& c = colunas[i];
        // A band's name is printed only at the first column of its group; the measures that follow
        // share it and add no title. The test for i == 0 comes first, as there is no column before
        // that one to compare with. The counter gives each title an element name of its own.
        if (!relatorio::numerico(c.formato)) {
            h.add(TituloDaColuna(c, kTopoTitulos)).shiftRelativeTo = elemento::EspecieMovimento;
        } else if (i == 0 || colunas[i - 1].grupo != c.grupo) {
            h.add({.name = "ppLabelColFaixa" + std::to_string(++faixa),
                   .left = c.left,
                   .top = kTopoTitulos,
                   .width = c.largura,
                   .font = kTituloColuna,
                   .align = Align::Right,
                   .content = Label{c.grupo},
                   .shiftRelativeTo = elemento::EspecieMovimento});
        }
    }

    // Product lines.
    report::Group& g = GrupoDaLinha(r, tr(idioma, "Linha", "Línea", "Line"));

    report::Band& d = r.detail;
    // Three lines of 3.2 and 0.8 to spare make 10.4; the measures begin at 0.3 and take up to 9.9.
    // A fourth measure would need the height changed here, in the group footer and in the
    // positions of the summary.
    d.height = 3 * kLinhaAltura + 0.8;
    for (const relatorio::Coluna& c : colunas)
        if (!relatorio::numerico(c.formato)) d.add(CampoDaColuna(c, 0.5));
    medidas(d, colunas, 0, "ppLabelMedida");
    grade(d, colunas, 0.3, false, nullptr);

    // 11.2 in all: the rule at 0.2, then the sums from 0.8 to 10.4.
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
    medidas(g.footer, colunas, 0.5, "ppLabelGrupoMedida");
    // Sums over the group, where the summary passes nullptr to sum over the whole report.
    grade(g.footer, colunas, 0.8, true, &g);

    // Grand totals and the chart, on a page of their own.
    report::Band& s = r.summary;
    s.newPage = true;
    // Has to hold the chart, which starts at 20 and is 104 high, so it ends at 124.
    s.height = 126;
    s.add({.name = "ppLabelTotalGeral",
           .left = 13.5,
           .top = 1.0,
           .width = 50.0,
           .font = kLinha,
           .content = Label{tr(idioma, "Total geral", "Total general", "Grand total")}});
    medidas(s, colunas, 0.8, "ppLabelTotalMedida");
    grade(s, colunas, 1.1, true, nullptr);
    // Below the grand totals, whose three lines run from 1.1 to 10.7.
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
    chart.format = relatorio::padraoPagina(relatorio::Formato::Decimal);
    chart.axisFormat = relatorio::padraoPagina(relatorio::Formato::Caixas);
    // One category for each line; the series below walk the lines in the same order, so that value
    // i belongs to category i.
    for (const est026::IdadeLinha& l : idade.linhas) chart.categories.push_back(l.descricao);
    for (std::size_t k = 0; k < rotulos.size(); ++k) {
        report::ChartSeries serie{.name = rotulos[k], .color = est026::CorFaixa(k), .values = {}};
        // Uses the line's own band totals, already summed by LeIdadeEstoque; faixas must have an
        // entry for each label, which holds as long as limites is the list the tree was built
        // with.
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
