/*
 * Turns the stock comparison and the totals by warehouse and chamber into workbook sheets. Both
 * builders start from the sheet description that FolhaEstoque makes, overwrite what differs, and
 * hand it with a table of rows to planilha::escreveFolha. The comparison takes its rows from the
 * printed report's pipeline, while the warehouse sheet builds its table here. The warehouse sheet
 * then uses the row positions that escreveFolha returns to place a small value table and a bar
 * chart below the totals, so that part can run only after the sheet is written.
 */
#include "reports/ComparacaoPlanilha.h"

#include "data/QueryRows.h"
#include "print/PlanilhaRelatorio.h"
#include "report/pipeline.h"
#include "reports/ColunasEstoque.h"
#include "reports/ComparacaoLayout.h"
#include "reports/IdadeEstoque.h"
#include "sheet/sheet.h"
#include "ui/language.h"

#include <algorithm>
#include <stdexcept>

namespace estoque {

namespace {

// The sheet's column of `campo`.
int coluna(const relatorio::Colunas& colunas, const std::string& campo)
{
    // The index in the list serves directly as the sheet's column number, counted from 0. A
    // missing field is a programming error and throws, rather than letting a formula point at some
    // other column.
    for (std::size_t c = 0; c < colunas.size(); ++c)
        if (colunas[c].campo == campo) return static_cast<int>(c);
    throw std::logic_error("sheet without the column " + campo);
}

} // namespace

RodapeEstoque RodapeDaComparacao(const est026::ComparacaoEstoque& comparacao, double emissao)
{
    return {comparacao.empresa, comparacao.usuario, data::dateText(emissao, "dd/mm/yyyy hh:nn")};
}

void MontaPlanilhaComparacao(sheet::Workbook& livro, sheet::Worksheet& ws, const est026::ComparacaoEstoque& comparacao,
                             const est026::CabecalhoEstoque& cabecalho, bool analitico, const RodapeEstoque& rodape)
{
    // The stock report's echoes (the comparison prints the same header).
    planilha::Folha f = FolhaEstoque(cabecalho, analitico, rodape);
    f.nome = "Comparação";
    f.paisagem = true;
    // The texts are in Portuguese whatever language the window shows; the two dates become the
    // names over the measures of each position.
    f.colunas = ColunasComparacao(
        analitico, {TextoDaData(comparacao.primeiraData), TextoDaData(comparacao.segundaData)}, ui::LangPortuguese);
    // The pipeline is owned here and must stay alive until escreveFolha returns, because its rows
    // are handed over by reference.
    std::unique_ptr<report::ColumnPipeline> linhas = LinhasComparacao(comparacao);
    planilha::escreveFolha(livro, ws, f, planilha::LinhasDoRelatorio(*linhas));
}

void MontaPlanilhaAlmoxarifados(sheet::Workbook& livro, sheet::Worksheet& ws, const est026::TotaisAlmoxarifado& totais,
                                const relatorio::Colunas& doRelatorio, const std::vector<std::string>& posicoes,
                                const est026::CabecalhoEstoque& cabecalho, const RodapeEstoque& rodape, bool paisagem)
{
    planilha::Folha f = FolhaEstoque(cabecalho, false, rodape);
    f.nome = "Almoxarifados";
    f.titulo = cabecalho.titulo + " - Totais por almoxarifado e câmara";
    f.paisagem = paisagem;
    // The columns come from the report's own list, so this replaces whatever FolhaEstoque chose.
    f.colunas = ColunasAlmoxarifados(doRelatorio, ui::LangPortuguese);
    f.campoGrupo = "CODIGO_ALMOXARIFADO";
    f.campoTituloGrupo = "ALMOXARIFADO";
    f.rotuloGrupo = "Almoxarifado";
    f.rotuloTotalGrupo = "Total do Almoxarifado";

    // A row a chamber: its warehouse, its text and the measures.
    std::vector<std::string> campos{"CODIGO_ALMOXARIFADO", "ALMOXARIFADO", "CAMARA"};
    // The field names follow the order in which the cells are pushed below: warehouse code,
    // warehouse text, chamber text, then the measures. ValoresDasMedidas has to give its numbers
    // in the order of CamposDasMedidas, or values land under the wrong titles.
    const std::vector<std::string> medidas = CamposDasMedidas(totais.posicoes);
    campos.insert(campos.end(), medidas.begin(), medidas.end());
    planilha::Tabela t(std::move(campos));
    using data::CellValue;
    for (const est026::AlmoxarifadoTotais& a : totais.almoxarifados)
        for (const est026::CamaraTotais& c : a.camaras) {
            std::vector<CellValue> linha{CellValue::real(a.codigo), CellValue::text(a.texto()),
                                         CellValue::text(c.texto())};
            for (double v : ValoresDasMedidas(c.posicoes)) linha.push_back(CellValue::real(v));
            t.acrescenta(std::move(linha));
        }
    const planilha::Disposicao d = planilha::escreveFolha(livro, ws, f, t);
    // The chart's table pairs warehouse i with linhasTotalGrupo[i], so the counts must agree. A
    // warehouse without chambers adds no row above and could leave the two lists out of step; the
    // sheet then ends without table and chart.
    if (totais.almoxarifados.empty() || d.linhasTotalGrupo.size() != totais.almoxarifados.size()) return;

    // The chart's table: a row a warehouse, the value of each position read
    // from the warehouse's total row (in the same columns), so that it
    // follows a filter as the totals do.
    const std::size_t n = totais.posicoes;
    std::vector<int> colunasValor;
    // Measures come three to a position, with the value third: position 0 reads index 2, position
    // 1 reads index 5. at() throws if the list is shorter than that.
    for (std::size_t p = 0; p < n; ++p) colunasValor.push_back(coluna(f.colunas, medidas.at(3 * p + 2)));
    const int negrito = livro.addStyle({.bold = true});
    const int titulo = livro.addStyle({.bold = true, .align = sheet::CellStyle::Align::Right});
    const int valor = livro.addStyle({.numberFormat = relatorio::formatoPlanilha(relatorio::Formato::Decimal)});
    // One row stays blank after the grand total: with the total in row 20, the title goes to 22,
    // the headings to 23 and the first warehouse to 24.
    int row = d.linhaTotalGeral + 2;
    ws.setText(0, row, TituloGraficoPlanilhaAlmoxarifados, negrito);
    ++row;
    ws.setText(0, row, "Almoxarifado", negrito);
    for (std::size_t p = 0; p < n; ++p)
        ws.setText(colunasValor[p], row, n > 1 && p < posicoes.size() ? posicoes[p] : std::string("Valor (R$)"),
                   titulo);
    ++row;
    const int primeira = row;
    for (std::size_t i = 0; i < totais.almoxarifados.size(); ++i, ++row) {
        const est026::AlmoxarifadoTotais& a = totais.almoxarifados[i];
        ws.setText(0, row, a.texto());
        // The formula refers to the cell of the warehouse's total row in the same column. The
        // number passed along with it is the total already worked out, or 0 when the warehouse has
        // no entry for that position.
        for (std::size_t p = 0; p < n; ++p)
            ws.setFormula(colunasValor[p], row, sheet::cellName(colunasValor[p], d.linhasTotalGrupo[i]),
                          p < a.total.size() ? a.total[p].valor : 0, valor);
    }
    // The loop leaves row one past the last warehouse.
    const int ultima = row - 1;

    sheet::Chart grafico;
    grafico.kind = sheet::Chart::Kind::Bar;
    grafico.title = TituloGraficoPlanilhaAlmoxarifados;
    grafico.legend = n > 1 ? sheet::Chart::Legend::Right : sheet::Chart::Legend::None;
    grafico.valueFormat = "#,##0";
    grafico.firstCategoryOnTop = true;
    // One series a position, its values and categories covering the same rows, primeira to ultima;
    // the categories are the warehouse names in column 0. The series name follows the same rule as
    // the heading above, so a single position reads "Valor (R$)".
    for (std::size_t p = 0; p < n; ++p)
        grafico.series.push_back({.name = n > 1 && p < posicoes.size() ? posicoes[p] : std::string("Valor (R$)"),
                                  .values = {primeira, colunasValor[p], ultima, colunasValor[p]},
                                  .categories = {primeira, 0, ultima, 0},
                                  .sheet = {},
                                  .color = est026::CorFaixa(p)});
    grafico.widthPx = 800;
    // The height grows by 30 pixels a warehouse, or 44 with several positions, and is at least
    // 300. Five warehouses at one date give 110 + 150 = 260, raised to 300; ten at two dates give
    // 110 + 440 = 550.
    grafico.heightPx = std::max(300, 110 + static_cast<int>((n > 1 ? 44 : 30) * totais.almoxarifados.size()));
    ws.insertChart(0, ultima + 2, grafico);
}

} // namespace estoque
