/*
 * Turns an ageing result into a spreadsheet: a description of the sheet, a table with one row a
 * product, then a small table of values by product line that feeds a stacked bar chart. The
 * description and the table both take their measure columns from ColunasIdade with the same
 * limits, so the field names of one are found in the other. MontaPlanilhaIdade writes both through
 * escreveFolha first, because the chart's formulas need the total rows it reports back.
 * GravaPlanilhaIdade wraps that in a new workbook and saves it.
 */
#include "reports/IdadePlanilha.h"

#include "data/QueryRows.h"
#include "print/PlanilhaRelatorio.h"
#include "reports/ColunasEstoque.h"
#include "sheet/sheet.h"
#include "ui/language.h"

#include <algorithm>
#include <stdexcept>

namespace estoque {

namespace {

// The sheet's column of `campo` in the description.
int coluna(const relatorio::Colunas& colunas, const std::string& campo)
{
    // A plain search that returns the first match. A missing field means the columns and
    // campoValor disagree, a programming error, so it raises instead of writing into a wrong
    // column.
    for (std::size_t c = 0; c < colunas.size(); ++c)
        if (colunas[c].campo == campo) return static_cast<int>(c);
    throw std::logic_error("ageing sheet without the column " + campo);
}

// The field of the value of band `k` (from 0; past the last: the total).
std::string campoValor(std::size_t k, std::size_t faixas)
{
    // Bands count from 0 here and from 1 in the field names: with faixas = 4, k = 0 gives VALOR_1,
    // k = 3 gives VALOR_4 and k = 4 gives VALOR_T.
    return "VALOR_" + (k < faixas ? std::to_string(k + 1) : std::string("T"));
}

} // namespace

planilha::Folha FolhaIdade(const est026::CabecalhoEstoque& cabecalho, const est026::IdadeEstoque& idade,
                           const RodapeEstoque& rodape)
{
    // The stock report's echoes (the ageing report prints the same header).
    planilha::Folha f = FolhaEstoque(cabecalho, false, rodape);
    f.nome = "Idade";
    f.paisagem = true;
    f.colunas = ColunasIdade(idade.limites, ui::LangPortuguese);
    // Rows are grouped by the sequence number and titled by the description; LinhasPlanilhaIdade
    // fills both fields in each row.
    f.campoGrupo = "SEQUENCIAL_LINHA";
    f.campoTituloGrupo = "DESCRICAO_LINHA";
    return f;
}

planilha::Tabela LinhasPlanilhaIdade(const est026::IdadeEstoque& idade)
{
    // The limits separate the bands, so there is one band more than limits: three limits make four
    // bands.
    const std::size_t n = idade.limites.size() + 1;
    std::vector<std::string> campos{"SEQUENCIAL_LINHA", "DESCRICAO_LINHA", "CODIGO_PRODUTO", "DESCRICAO_PRODUTO"};
    // The bands' measures in the description's order: band by band, the
    // boxes, the weight and the value of each.
    for (const relatorio::Coluna& c : ColunasIdade(idade.limites, ui::LangPortuguese))
        if (relatorio::numerico(c.formato)) campos.push_back(c.campo);
    // Cells are matched to these fields by position, so the rows built below must keep this same
    // order.
    planilha::Tabela t(std::move(campos));
    using data::CellValue;
    for (const est026::IdadeLinha& l : idade.linhas)
        for (const est026::IdadeProduto& p : l.produtos) {
            std::vector<CellValue> linha{CellValue::real(l.sequencial), CellValue::text(l.descricao),
                                         CellValue::real(p.codigo), CellValue::text(p.descricao)};
            // The extra turn k == n writes the product's total. A product with fewer bands than
            // the limits call for gets zeros, which keeps the row as long as the field list: with
            // four bands, 4 + 5 x 3 = 19 cells.
            for (std::size_t k = 0; k <= n; ++k) {
                const est026::IdadeValores v =
                    k == n ? p.total : (k < p.faixas.size() ? p.faixas[k] : est026::IdadeValores{});
                linha.insert(linha.end(),
                             {CellValue::real(v.caixas), CellValue::real(v.peso), CellValue::real(v.valor)});
            }
            t.acrescenta(std::move(linha));
        }
    return t;
}

RodapeEstoque RodapeDaIdade(const est026::IdadeEstoque& idade, double emissao)
{
    return {idade.empresa, idade.usuario, data::dateText(emissao, "dd/mm/yyyy hh:nn")};
}

void MontaPlanilhaIdade(sheet::Workbook& livro, sheet::Worksheet& ws, const est026::IdadeEstoque& idade,
                        const est026::CabecalhoEstoque& cabecalho, const RodapeEstoque& rodape)
{
    const planilha::Folha folha = FolhaIdade(cabecalho, idade, rodape);
    const planilha::Disposicao d = planilha::escreveFolha(livro, ws, folha, LinhasPlanilhaIdade(idade));
    // The loop below takes linhasTotalGrupo[i] as the total row of idade.linhas[i], which holds
    // only with one total row for each line. Otherwise, or with no lines at all, the sheet stays
    // without the chart and its table.
    if (idade.linhas.empty() || d.linhasTotalGrupo.size() != idade.linhas.size()) return;

    // The chart's table: a row a product line, its value per band and in
    // total read from the line's total row (in the same columns), so that it
    // follows a filter as the totals do.
    const std::size_t n = idade.limites.size() + 1;
    const std::vector<std::string> rotulos = est026::RotulosFaixas(idade.limites, ui::LangPortuguese);
    const int negrito = livro.addStyle({.bold = true});
    const int titulo = livro.addStyle({.bold = true, .align = sheet::CellStyle::Align::Right});
    const int valor = livro.addStyle({.numberFormat = "#,##0.000"});
    // Leaves one blank row between the grand total and the table's title.
    int row = d.linhaTotalGeral + 2;
    ws.setText(0, row, TituloGraficoPlanilhaIdade, negrito);
    ++row;
    ws.setText(1, row, "Linha", negrito);
    // Each heading goes in the sheet's own value column for that band, so the small table lines up
    // with the columns above it and leaves gaps where boxes and weight stand.
    for (std::size_t k = 0; k <= n; ++k)
        ws.setText(coluna(folha.colunas, campoValor(k, n)), row, k < n ? rotulos[k] : std::string("Total"), titulo);
    ++row;
    const int primeira = row;
    for (std::size_t i = 0; i < idade.linhas.size(); ++i, ++row) {
        const est026::IdadeLinha& l = idade.linhas[i];
        ws.setText(1, row, l.descricao);
        for (std::size_t k = 0; k <= n; ++k) {
            const int c = coluna(folha.colunas, campoValor(k, n));
            // The number given along with the formula is the line's value from the result itself,
            // or zero for a band the line does not have.
            const double v = k < n ? (k < l.faixas.size() ? l.faixas[k].valor : 0) : l.total.valor;
            ws.setFormula(c, row, sheet::cellName(c, d.linhasTotalGrupo[i]), v, valor);
        }
    }
    // The loop leaves row one past the last line: starting at 20 with three lines, row ends at 23
    // and ultima is 22.
    const int ultima = row - 1;

    sheet::Chart grafico;
    grafico.kind = sheet::Chart::Kind::BarStacked;
    grafico.title = TituloGraficoPlanilhaIdade;
    grafico.legend = sheet::Chart::Legend::Right;
    grafico.valueFormat = "#,##0";
    grafico.firstCategoryOnTop = true;
    // Stops before k == n: stacking the total on its own bands would double the length of the
    // bars.
    for (std::size_t k = 0; k < n; ++k) {
        const int c = coluna(folha.colunas, campoValor(k, n));
        grafico.series.push_back({.name = rotulos[k],
                                  .values = {primeira, c, ultima, c},
                                  .categories = {primeira, 1, ultima, 1},
                                  .sheet = {},
                                  .color = est026::CorFaixa(k)});
    }
    grafico.widthPx = 900;
    // The height grows by 36 pixels a product line so the bars keep their thickness, with a floor
    // of 360: six lines compute 336 and get 360, seven get 372.
    grafico.heightPx = std::max(360, 120 + 36 * static_cast<int>(idade.linhas.size()));
    ws.insertChart(0, ultima + 2, grafico);
}

void GravaPlanilhaIdade(const est026::IdadeEstoque& idade, const est026::CabecalhoEstoque& cabecalho,
                        const RodapeEstoque& rodape, text::AtomicFile& destino)
{
    sheet::Workbook livro;
    MontaPlanilhaIdade(livro, livro.sheet(0), idade, cabecalho, rodape);
    livro.saveTo(destino);
}

} // namespace estoque
