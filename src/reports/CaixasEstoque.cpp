/*
 * One table of columns drives the window's grid, the printed list and the workbook sheet of the
 * boxes in stock, so a field is added or moved in one place. Going from the stock report to this
 * list starts at a place on the report's page, which is turned into a selection of boxes, the
 * totals printed for them and echo lines that name the row. The printed list stacks such echo
 * lines under its header and the sheet appends them to the left echoes it already has. The rows
 * themselves come from the caller.
 */
#include "reports/CaixasEstoque.h"

#include "data/QueryRows.h"
#include "print/PlanilhaRelatorio.h"
#include "report/report.h"
#include "sheet/sheet.h"

#include <stdexcept>
#include <string_view>

using report::Align;
using report::Element;
using report::Font;
using report::Label;
using Tipo = TF_CaixasEstoque::Coluna::Tipo;

namespace estoque {

namespace {

const Font kEco{"Arial", 8, true};
const Font kTotal{"Arial", 7, true};

constexpr double kTopoEcos = 57.0;
constexpr double kAlturaEco = 3.6;

// The list's one date column: "dd/mm/yyyy" in the grid, the print and the
// sheet, sorted by its day in the grid.
constexpr const char* kCampoData = "DATA_PRODUCAO";

std::string tr(int idioma, const ui::Translations& t) { return t.forLanguage(idioma); }

// Finds a column by its field, so that the summary can borrow its place. An unknown field is a
// mistake in the code and throws. The reference points into `colunas`, which therefore has to stay
// alive and unchanged while it is used.
const relatorio::Coluna& coluna(const relatorio::Colunas& colunas, const char* campo)
{
    for (const relatorio::Coluna& c : colunas)
        if (c.campo == campo) return c;
    throw std::logic_error(std::string("box list: no column ") + campo);
}

} // namespace

relatorio::Colunas ColunasCaixas(int idioma)
{
    using relatorio::Formato;
    struct C {
        const char* campo;
        ui::Translations titulo;
        Formato formato;
        double left, largura;
        bool codigo; // a number printed as it is: to the right, not grouped
    };
    // Built once, on the first call, with the titles in the three languages; the loop below picks
    // the language on each call. Lefts and widths are millimetres on the printable width, and each
    // left is the previous left plus its width plus 0.5, so widening one column means moving all
    // those after it.
    static const C kColunas[] = {
        {"NUMERO_CAIXA", {"Caixa", "Caja", "Box"}, Formato::Texto, 0.0, 16.0, true},
        {"CODIGO_PRODUTO", {"Produto", "Producto", "Product"}, Formato::Texto, 16.5, 10.0, true},
        {"DESCRICAO_PRODUTO", {"Descrição", "Descripción", "Description"}, Formato::Texto, 27.0, 46.0, false},
        {"RAZAO_SOCIAL", {"Fornecedor", "Proveedor", "Supplier"}, Formato::Texto, 73.5, 38.0, false},
        {kCampoData, {"Produção", "Producción", "Production"}, Formato::Texto, 112.0, 15.0, false},
        {"DIAS", {"Dias", "Días", "Days"}, Formato::Caixas, 127.5, 9.0, false},
        {"ALMOXARIFADO", {"Almoxarifado", "Almacén", "Warehouse"}, Formato::Texto, 137.0, 26.0, false},
        {"CAMARA", {"Câmara", "Cámara", "Chamber"}, Formato::Texto, 163.5, 30.0, false},
        {"CODIGO_SIF", {"SIF", "SIF", "SIF"}, Formato::Texto, 194.0, 9.0, true},
        {"ESPECIE_MOVIMENTO", {"Espécie", "Especie", "Movement"}, Formato::Texto, 203.5, 13.0, false},
        {"BLOQUEADA", {"Bloqueada", "Bloqueada", "Blocked"}, Formato::Texto, 217.0, 15.0, false},
        {"PESO", {"Peso (kg)", "Peso (kg)", "Weight (kg)"}, Formato::Decimal, 232.5, 16.0, false},
        {"VALOR_UNITARIO", {"Valor/kg", "Valor/kg", "Value/kg"}, Formato::Decimal, 249.0, 14.0, false},
        {"VALOR", {"Valor (R$)", "Valor (R$)", "Value (R$)"}, Formato::Decimal, 263.5, 20.8, false},
    };
    relatorio::Colunas out;
    for (const C& c : kColunas) {
        // Another half millimetre comes off each width, which leaves a full one between
        // neighbours: the box number prints from 0.0 to 15.5 and the product starts at 16.5. The
        // fields are compared as string_view because two `const char*` would compare addresses,
        // not letters. VALOR_UNITARIO stays out of the sums, since adding prices per kilo gives no
        // usable figure.
        relatorio::Coluna k{.campo = c.campo,
                            .titulo = tr(idioma, c.titulo),
                            .formato = c.formato,
                            .left = c.left,
                            .largura = c.largura - 0.5,
                            .totaliza = std::string_view(c.campo) == "PESO" || std::string_view(c.campo) == "VALOR"};
        if (c.codigo) k.alinhamento = Align::Right;
        out.push_back(std::move(k));
    }
    return out;
}

// Derives the grid's types from the print formats. The date column has the text format, so it is
// recognised by its field before the fall back to Texto; as text, 02/01/2024 would sort ahead of
// 31/12/2023.
std::vector<TF_CaixasEstoque::Coluna> ColunasDaGrade(int idioma)
{
    std::vector<TF_CaixasEstoque::Coluna> out;
    for (const relatorio::Coluna& c : ColunasCaixas(idioma)) {
        const Tipo t = c.formato == relatorio::Formato::Caixas ? Tipo::Inteiro
            : c.formato == relatorio::Formato::Decimal         ? Tipo::Decimal
            : c.campo == kCampoData                            ? Tipo::Data
                                                               : Tipo::Texto;
        out.push_back({c.campo, c.titulo, t, 0});
    }
    return out;
}

void FormataCaixas(data::QueryRows& linhas) { linhas.setDateFormat(kCampoData, "dd/mm/yyyy"); }

std::string TituloCaixas(int idioma) { return tr(idioma, {"Caixas em Estoque", "Cajas en Stock", "Boxes in Stock"}); }

// Accepts a product's place or a line total's and answers from the rows it covers. Keys and names
// are read from the first row alone, so the area has to cover rows of one line, and of one product
// (and one supplier, in the analytic form) when it is a product's place.
std::optional<LinhaEscolhida> LinhaDaArea(const data::QueryRows& linhas, const report::PageArea& area, bool analitico,
                                          int idioma)
{
    const bool produto = area.name == area::Produto, total = area.name == area::TotalDaLinha;
    const int n = linhas.rowCount();
    // Both ends of the range are included, so with 10 rows lastRow can be 9 at most, and with no
    // rows every area is refused. The test comes before the narrowing to int below, which
    // therefore cannot overflow.
    if ((!produto && !total) || area.firstRow > area.lastRow || area.lastRow >= static_cast<std::size_t>(n))
        return std::nullopt;
    auto indice = [&](const char* campo) { return linhas.columnIndex(campo); };
    const int primeira = static_cast<int>(area.firstRow), ultima = static_cast<int>(area.lastRow);
    auto valor = [&](const char* campo) { return linhas.value(primeira, indice(campo)); };
    auto texto = [&](const char* campo) { return linhas.displayText(primeira, indice(campo)); };

    LinhaEscolhida e;
    // The line limits the boxes in both cases. A total adds no product and so keeps the whole
    // line.
    e.recorte.sequencialLinha = valor("SEQUENCIAL_LINHA").asNumber();
    e.ecos.push_back(tr(idioma, {"Linha: ", "Línea: ", "Line: "}) + texto("DESCRICAO_LINHA"));
    if (produto) {
        e.recorte.sequencialProduto = valor("SEQUENCIAL_PRODUTO").asNumber();
        e.ecos.push_back(tr(idioma, {"Produto: ", "Producto: ", "Product: "}) + texto("CODIGO_PRODUTO") + " - " +
                         texto("DESCRICAO_PRODUTO"));
        if (analitico) {
            // The flag is set even when the row has no supplier: `porFornecedor` with `fornecedor`
            // left unassigned selects by the absence of a supplier, while the synthetic form
            // leaves the flag alone and does not select by supplier at all.
            e.recorte.porFornecedor = true;
            const data::CellValue fornecedor = valor("CODIGO_FORNECEDOR");
            if (!fornecedor.isNull()) e.recorte.fornecedor = fornecedor.asNumber();
            e.ecos.push_back(tr(idioma, {"Fornecedor: ", "Proveedor: ", "Supplier: "}) +
                             (fornecedor.isNull() ? tr(idioma, {"<sem fornecedor>", "<sin proveedor>", "<no supplier>"})
                                                  : texto("RAZAO_SOCIAL")));
        }
    } else {
        e.ecos.push_back(tr(idioma, {"Total da linha", "Total de la línea", "Line total"}));
    }
    // A place may cover several rows, as a line total does; rows 4 to 6 add up three. The value
    // comes from VALOR_TOTAL, the field of the report's rows, not from VALOR, the field of the box
    // list.
    for (int r = primeira; r <= ultima; ++r) {
        e.impresso.caixas += linhas.value(r, indice("CAIXAS")).asNumber();
        e.impresso.peso += linhas.value(r, indice("PESO")).asNumber();
        e.impresso.valor += linhas.value(r, indice("VALOR_TOTAL")).asNumber();
    }
    return e;
}

std::unique_ptr<report::Report> CriaRelatorioCaixas(report::DataPipeline* linhas, const std::vector<std::string>& ecos,
                                                    int idioma, AntesDoCabecalho antesDoCabecalho)
{
    auto rep = std::make_unique<report::Report>();
    report::Report& r = *rep;
    r.page = report::PageSetup{.width = 297, .height = 210};
    r.documentTitle = "EST026 - " + TituloCaixas(idioma);
    r.allowPrintToFile = true;
    r.setPipeline(linhas);
    // Comes before the list's own header elements, because they go into the same band and shift
    // relative to EspecieMovimento, an element not added here, and because the band's height is
    // set afterwards to make room for the echoes.
    CabecalhoERodape(r, std::move(antesDoCabecalho));

    // Under the filters: the row the boxes are behind, then the titles.
    report::Band& h = r.pageHeader;
    // `top` ends one line below the last echo, and all that follows hangs from it. Two echoes
    // print at 57.0 and 60.6 and leave it at 64.2, so the rule goes to 64.6, the titles to 65.5
    // and the header is 69.8 high; with no echoes the rule is at 57.4.
    double top = kTopoEcos;
    for (std::size_t i = 0; i < ecos.size(); ++i, top += kAlturaEco)
        h.add({.name = "ppLabelEco" + std::to_string(i + 1),
               .left = 1.6,
               .top = top,
               .width = r.page.printableWidth() - 1.6,
               .font = kEco,
               .content = Label{ecos[i]},
               .shiftRelativeTo = elemento::EspecieMovimento});
    const double regua = top + 0.4;
    h.add({.name = "ppLineColunas",
           .top = regua,
           .content = report::Line{.fullWidth = true},
           .shiftRelativeTo = elemento::EspecieMovimento});
    const relatorio::Colunas colunas = ColunasCaixas(idioma);
    for (const relatorio::Coluna& c : colunas) {
        Element& t = h.add(TituloDaColuna(c, regua + 0.9));
        t.shiftRelativeTo = elemento::EspecieMovimento;
    }
    h.height = regua + 5.2;

    report::Band& d = r.detail;
    d.height = 3.6;
    for (const relatorio::Coluna& c : colunas) d.add(CampoDaColuna(c, relatorio::numerico(c.formato) ? 0.3 : 0.5));

    report::Band& s = r.summary;
    s.height = 4.8;
    s.add({.name = "ppLineResumoAcima", .top = 0.0, .content = report::Line{.fullWidth = true}});
    const relatorio::Coluna& caixa = coluna(colunas, "NUMERO_CAIXA");
    const relatorio::Coluna& descricao = coluna(colunas, "DESCRICAO_PRODUTO");
    // Box numbers identify boxes, so they are counted, not added. The count stands in the number's
    // own column and its word in the description's, so both follow the table if its positions
    // change.
    s.add({.name = "ppDBCalcTotalCaixas",
           .left = caixa.left,
           .top = 0.8,
           .width = caixa.largura,
           .font = kTotal,
           .align = Align::Right,
           .content = report::Calc{.field = "NUMERO_CAIXA",
                                   .kind = report::CalcKind::Count,
                                   .format = relatorio::padraoPagina(relatorio::Formato::Caixas)}});
    s.add({.name = "ppLabelTotalCaixas",
           .left = descricao.left,
           .top = 0.8,
           .width = descricao.largura,
           .font = kTotal,
           .content = Label{tr(idioma, {"caixas", "cajas", "boxes"})}});
    // Without a group the sum runs over the whole list.
    for (const relatorio::Coluna& c : colunas)
        if (c.totaliza) s.add(SomaDaColuna(c, nullptr, 0.8));
    s.add({.name = "ppLineResumoAbaixo", .top = 4.6, .content = report::Line{.fullWidth = true}});
    return rep;
}

// Starts from the stock report's sheet to keep its echoes, then replaces its name, title, footer
// and columns. The new echoes go after the existing ones, as on the printed page.
planilha::Folha FolhaCaixas(const est026::CabecalhoEstoque& cabecalho, const RodapeEstoque& rodape,
                            const std::vector<std::string>& ecos, int idioma)
{
    planilha::Folha f = FolhaEstoque(cabecalho, false, rodape);
    f.nome = "Caixas";
    f.titulo = TituloCaixas(idioma);
    f.rodape = "EST026 - " + TituloCaixas(idioma);
    f.ecosEsquerda.insert(f.ecosEsquerda.end(), ecos.begin(), ecos.end());
    f.colunas = ColunasCaixas(idioma);
    // Rows are grouped by the line's key and captioned by its description, so two lines described
    // alike stay apart. Neither field is among the list's columns, so the rows must carry both
    // besides them.
    f.campoGrupo = "SEQUENCIAL_LINHA";
    f.campoTituloGrupo = "DESCRICAO_LINHA";
    f.rotuloGrupo = tr(idioma, {"Linha", "Línea", "Line"});
    f.rotuloTotalGrupo = tr(idioma, {"Total da Linha", "Total de la Línea", "Line Total"});
    f.rotuloTotalGeral = tr(idioma, {"Total Geral", "Total General", "Grand Total"});
    f.paisagem = true;
    return f;
}

void GravaPlanilhaCaixas(const planilha::Linhas& linhas, const est026::CabecalhoEstoque& cabecalho,
                         const RodapeEstoque& rodape, const std::vector<std::string>& ecos, int idioma,
                         text::AtomicFile& destino)
{
    sheet::Workbook livro;
    // The sheet is written in full before `destino` is touched, so a failure while building it
    // happens before anything is saved.
    planilha::escreveFolha(livro, livro.sheet(0), FolhaCaixas(cabecalho, rodape, ecos, idioma), linhas);
    livro.saveTo(destino);
}

} // namespace estoque
