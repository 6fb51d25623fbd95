/*
 * Turns a joined comparison into the rows of a report and lays out the page that prints them. Rows
 * and layout meet by field name, and both take the measures' names from CamposDasMedidas. Titles,
 * details, line totals and grand totals are placed from one list of columns, which keeps them
 * aligned down the page.
 */
#include "reports/ComparacaoLayout.h"

#include "data/QueryRows.h"
#include "report/pipeline.h"
#include "report/report.h"
#include "reports/ColunasEstoque.h"
#include "ui/language.h"

#include <cmath>

using report::Align;
using report::Element;
using report::Font;
using report::Label;

namespace estoque {

namespace {

const Font kTituloColuna{"Arial", 8, true};

// The two rows of column titles: the dates over their columns, then each
// column's own title; the header grows by the second row.
constexpr double kTopoGrupos = 57.4;
constexpr double kTopoTitulos = 61.2;
constexpr double kAlturaCabecalho = 66.0;

} // namespace

std::string TituloComparacao(int idioma)
{
    return ui::Translations{"Estoque Físico Valorizado - Comparação", "Stock Físico Valorizado - Comparación",
                            "Valued Physical Stock - Comparison"}
        .forLanguage(idioma);
}

// The time is the fraction of the day, so a whole number is midnight and prints as a date alone:
// 45000.0 gives just the day, 45000.5 adds 12:00. A position taken exactly at midnight therefore
// shows no time.
std::string TextoDaData(db::DateTime data)
{
    return data::dateText(data, data == std::floor(data) ? "dd/mm/yyyy" : "dd/mm/yyyy hh:nn");
}

// Gathers the rows column by column, with one value added to each column for every row so that all
// end up equally long. Company and user are single values in the comparison and are repeated on
// each row to become fields like the others.
std::unique_ptr<report::ColumnPipeline> LinhasComparacao(const est026::ComparacaoEstoque& c)
{
    const std::vector<std::string> campos = CamposDasMedidas(2);
    std::vector<report::Value> seqLinha, descLinha, codigo, descricao, fornecedor, empresa, usuario;
    std::vector<std::vector<report::Value>> medidas(campos.size());
    for (const est026::LinhaComparacao& l : c.linhas) {
        seqLinha.emplace_back(l.produto.sequencialLinha);
        descLinha.emplace_back(l.produto.descricaoLinha);
        codigo.emplace_back(l.produto.codigoProduto);
        descricao.emplace_back(l.produto.descricaoProduto);
        fornecedor.emplace_back(l.produto.razaoSocial);
        empresa.emplace_back(c.empresa);
        usuario.emplace_back(c.usuario);
        // Two positions give eight values in the order of `campos`, so one index means the same
        // measure in both.
        const std::vector<double> v = ValoresDasMedidas({l.primeira, l.segunda});
        for (std::size_t i = 0; i < campos.size(); ++i) medidas[i].emplace_back(v[i]);
    }
    auto r = std::make_unique<report::ColumnPipeline>();
    r->addColumn("SEQUENCIAL_LINHA", std::move(seqLinha));
    r->addColumn("DESCRICAO_LINHA", std::move(descLinha));
    r->addColumn("CODIGO_PRODUTO", std::move(codigo));
    r->addColumn("DESCRICAO_PRODUTO", std::move(descricao));
    r->addColumn("RAZAO_SOCIAL", std::move(fornecedor));
    r->addColumn("P_EMPRESA", std::move(empresa));
    r->addColumn("USUARIO", std::move(usuario));
    for (std::size_t i = 0; i < campos.size(); ++i) r->addColumn(campos[i], std::move(medidas[i]));
    return r;
}

// `datas` needs two texts, because the rows built by LinhasComparacao carry the fields of two
// positions and the columns here are named from the number of dates.
std::unique_ptr<report::Report> CriaRelatorioComparacao(report::DataPipeline* linhas, bool analitico,
                                                        const std::vector<std::string>& datas, int idioma,
                                                        AntesDoCabecalho antesDoCabecalho)
{
    auto rep = std::make_unique<report::Report>();
    report::Report& r = *rep;
    r.page = PaginaPaisagem();
    r.documentTitle = "EST026 - " + TituloComparacao(idioma);
    r.allowPrintToFile = true;
    r.setPipeline(linhas);
    CabecalhoERodape(r, std::move(antesDoCabecalho));
    const relatorio::Colunas colunas = ColunasComparacao(analitico, datas, idioma);

    // Column titles: each date (and "Diferença") centred over its columns
    // with a rule under it, then every column's title.
    report::Band& h = r.pageHeader;
    h.height = kAlturaCabecalho;
    // Every title and rule goes through here, so that the whole block shifts together with
    // EspecieMovimento.
    auto abaixo = [&h](Element e) { h.add(std::move(e)).shiftRelativeTo = elemento::EspecieMovimento; };
    abaixo({.name = "ppLineColunas", .top = 56.6, .content = report::Line{.fullWidth = true}});
    for (std::size_t i = 0; i < colunas.size(); ++i) {
        const relatorio::Coluna& c = colunas[i];
        abaixo(TituloDaColuna(c, kTopoTitulos));
        // A group is a run of neighbouring columns with the same `grupo`. It is drawn once, at the
        // first of them, and `fim` then moves on to the last; product, description and supplier
        // have no group and get just their own titles.
        if (c.grupo.empty() || (i > 0 && colunas[i - 1].grupo == c.grupo)) continue;
        std::size_t fim = i;
        while (fim + 1 < colunas.size() && colunas[fim + 1].grupo == c.grupo) ++fim;
        // From the left of the first column to the right edge of the last: 13 + 1 + 19 + 1 + 22 =
        // 56 mm over a date, 19 + 1 + 22 = 42 over the differences. The rule below is drawn 1 mm
        // shorter at each end, so that the rules of two groups do not run together.
        const double largura = colunas[fim].left + colunas[fim].largura - c.left;
        abaixo({.name = "ppLabelGrupo" + std::to_string(i),
                .left = c.left,
                .top = kTopoGrupos,
                .width = largura,
                .font = kTituloColuna,
                .align = Align::Center,
                .content = Label{c.grupo}});
        abaixo({.name = "ppLineGrupo" + std::to_string(i),
                .left = c.left + 1,
                .top = kTopoGrupos + 3.5,
                .width = largura - 2,
                .content = report::Line{.weight = 0.5}});
    }

    // Product lines, their products, the line totals and the grand totals,
    // as the stock report prints them.
    report::Group& g = GrupoDaLinha(r, ui::Translations{"Linha", "Línea", "Line"}.forLanguage(idioma));
    g.footer.height = 5.3;
    report::Band& d = r.detail;
    d.height = 4.0;
    report::Band& s = r.summary;
    s.height = 4.8;
    s.add({.name = "ppLineResumoAcima", .top = 0.0, .content = report::Line{.fullWidth = true}});
    for (const relatorio::Coluna& c : colunas) {
        d.add(CampoDaColuna(c, relatorio::numerico(c.formato) ? 0.3 : 0.5));
        if (!c.totaliza) continue;
        // The sum tied to the group covers one product line, the one without a group the whole
        // report. Summing the differences agrees with subtracting the totals, so the difference
        // columns need no treatment of their own.
        g.footer.add(SomaDaColuna(c, &g, 0.8));
        s.add(SomaDaColuna(c, nullptr, 0.8));
    }
    s.add({.name = "ppLineResumoAbaixo", .top = 4.6, .content = report::Line{.fullWidth = true}});
    return rep;
}

} // namespace estoque
