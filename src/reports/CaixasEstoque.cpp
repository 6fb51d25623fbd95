#include "reports/CaixasEstoque.h"

#include "data/QueryRows.h"
#include "print/PlanilhaRelatorio.h"
#include "report/report.h"
#include "sheet/sheet.h"

#include <algorithm>

using report::Align;
using report::Element;
using report::Font;
using report::Label;
using Tipo = TF_CaixasEstoque::Coluna::Tipo;

namespace estoque {

namespace {

const Font kTituloColuna{"Arial", 8, true};
const Font kEco{"Arial", 8, true};
const Font kTexto{"Arial", 6};
const Font kNumero{"Arial", 7};
const Font kTotal{"Arial", 7, true};

constexpr double kTopoEcos = 57.0;
constexpr double kAlturaEco = 3.6;

std::string tr(int idioma, const ui::Translations& t) { return t.forLanguage(idioma); }

const char* padrao(Tipo t)
{
    switch (t) {
    case Tipo::Inteiro: return formato::Caixas;
    case Tipo::Decimal: return formato::Decimal;
    default: return "";
    }
}

bool numerica(Tipo t) { return t == Tipo::Inteiro || t == Tipo::Decimal; }

// Numbers read to the right, those printed as they are (codes) too.
Align alinhamento(const ColunaCaixas& c) { return numerica(c.tipo) || c.numero ? Align::Right : Align::Left; }

const ColunaCaixas* coluna(const char* campo)
{
    for (const ColunaCaixas& c : ColunasCaixas())
        if (std::string_view(c.campo) == campo) return &c;
    return nullptr;
}

} // namespace

const std::vector<ColunaCaixas>& ColunasCaixas()
{
    static const std::vector<ColunaCaixas> c = {
        {"NUMERO_CAIXA", {"Caixa", "Caja", "Box"}, Tipo::Texto, 0.0, 16.0, false, true},
        {"CODIGO_PRODUTO", {"Produto", "Producto", "Product"}, Tipo::Texto, 16.5, 10.0, false, true},
        {"DESCRICAO_PRODUTO", {"Descrição", "Descripción", "Description"}, Tipo::Texto, 27.0, 46.0},
        {"RAZAO_SOCIAL", {"Fornecedor", "Proveedor", "Supplier"}, Tipo::Texto, 73.5, 38.0},
        {"DATA_PRODUCAO", {"Produção", "Producción", "Production"}, Tipo::Data, 112.0, 15.0},
        {"DIAS", {"Dias", "Días", "Days"}, Tipo::Inteiro, 127.5, 9.0},
        {"ALMOXARIFADO", {"Almoxarifado", "Almacén", "Warehouse"}, Tipo::Texto, 137.0, 26.0},
        {"CAMARA", {"Câmara", "Cámara", "Chamber"}, Tipo::Texto, 163.5, 30.0},
        {"CODIGO_SIF", {"SIF", "SIF", "SIF"}, Tipo::Texto, 194.0, 9.0, false, true},
        {"ESPECIE_MOVIMENTO", {"Espécie", "Especie", "Movement"}, Tipo::Texto, 203.5, 13.0},
        {"BLOQUEADA", {"Bloqueada", "Bloqueada", "Blocked"}, Tipo::Texto, 217.0, 15.0},
        {"PESO", {"Peso (kg)", "Peso (kg)", "Weight (kg)"}, Tipo::Decimal, 232.5, 16.0, true},
        {"VALOR_UNITARIO", {"Valor/kg", "Valor/kg", "Value/kg"}, Tipo::Decimal, 249.0, 14.0},
        {"VALOR", {"Valor (R$)", "Valor (R$)", "Value (R$)"}, Tipo::Decimal, 263.5, 20.8, true},
    };
    return c;
}

std::vector<TF_CaixasEstoque::Coluna> ColunasDaGrade(int idioma)
{
    std::vector<TF_CaixasEstoque::Coluna> out;
    for (const ColunaCaixas& c : ColunasCaixas()) out.push_back({c.campo, tr(idioma, c.titulo), c.tipo, 0});
    return out;
}

void FormataCaixas(data::QueryRows& linhas)
{
    for (const ColunaCaixas& c : ColunasCaixas())
        if (c.tipo == Tipo::Data) linhas.setDateFormat(c.campo, "dd/mm/yyyy");
}

std::string TituloCaixas(int idioma) { return tr(idioma, {"Caixas em Estoque", "Cajas en Stock", "Boxes in Stock"}); }

std::optional<LinhaEscolhida> LinhaDaArea(const data::QueryRows& linhas, const report::PageArea& area, bool analitico,
                                          int idioma)
{
    const bool produto = area.name == area::Produto, total = area.name == area::TotalDaLinha;
    const int n = linhas.rowCount();
    if ((!produto && !total) || area.firstRow > area.lastRow || area.lastRow >= static_cast<std::size_t>(n))
        return std::nullopt;
    auto indice = [&](const char* campo) { return linhas.columnIndex(campo); };
    const int primeira = static_cast<int>(area.firstRow), ultima = static_cast<int>(area.lastRow);
    auto valor = [&](const char* campo) { return linhas.value(primeira, indice(campo)); };
    auto texto = [&](const char* campo) { return linhas.displayText(primeira, indice(campo)); };

    LinhaEscolhida e;
    e.recorte.sequencialLinha = valor("SEQUENCIAL_LINHA").asNumber();
    e.ecos.push_back(tr(idioma, {"Linha: ", "Línea: ", "Line: "}) + texto("DESCRICAO_LINHA"));
    if (produto) {
        e.recorte.sequencialProduto = valor("SEQUENCIAL_PRODUTO").asNumber();
        e.ecos.push_back(tr(idioma, {"Produto: ", "Producto: ", "Product: "}) + texto("CODIGO_PRODUTO") + " - " +
                         texto("DESCRICAO_PRODUTO"));
        if (analitico) {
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
    CabecalhoERodape(r, std::move(antesDoCabecalho));

    // Under the filters: the row the boxes are behind, then the titles.
    report::Band& h = r.pageHeader;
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
    for (const ColunaCaixas& c : ColunasCaixas())
        h.add({.name = std::string("ppLabelCol") + c.campo,
               .left = c.left,
               .top = regua + 0.9,
               .width = c.largura - 0.5,
               .font = kTituloColuna,
               .align = alinhamento(c),
               .content = Label{tr(idioma, c.titulo)},
               .shiftRelativeTo = elemento::EspecieMovimento});
    h.height = regua + 5.2;

    report::Band& d = r.detail;
    d.height = 3.6;
    for (const ColunaCaixas& c : ColunasCaixas()) {
        const bool numero = numerica(c.tipo);
        d.add({.name = std::string("ppDBText") + c.campo,
               .left = c.left,
               .top = numero ? 0.3 : 0.5,
               .width = c.largura - 0.5,
               .font = numero ? kNumero : kTexto,
               .align = alinhamento(c),
               .content = report::DataText{.field = c.campo, .format = padrao(c.tipo)}});
    }

    report::Band& s = r.summary;
    s.height = 4.8;
    s.add({.name = "ppLineResumoAcima", .top = 0.0, .content = report::Line{.fullWidth = true}});
    const ColunaCaixas& caixa = *coluna("NUMERO_CAIXA");
    const ColunaCaixas& descricao = *coluna("DESCRICAO_PRODUTO");
    s.add(
        {.name = "ppDBCalcTotalCaixas",
         .left = caixa.left,
         .top = 0.8,
         .width = caixa.largura - 0.5,
         .font = kTotal,
         .align = Align::Right,
         .content = report::Calc{.field = "NUMERO_CAIXA", .kind = report::CalcKind::Count, .format = formato::Caixas}});
    s.add({.name = "ppLabelTotalCaixas",
           .left = descricao.left,
           .top = 0.8,
           .width = descricao.largura,
           .font = kTotal,
           .content = Label{tr(idioma, {"caixas", "cajas", "boxes"})}});
    for (const ColunaCaixas& c : ColunasCaixas())
        if (c.totaliza)
            s.add({.name = std::string("ppDBCalcTotal") + c.campo,
                   .left = c.left,
                   .top = 0.8,
                   .width = c.largura - 0.5,
                   .font = kTotal,
                   .align = Align::Right,
                   .content = report::Calc{.field = c.campo, .format = padrao(c.tipo)}});
    s.add({.name = "ppLineResumoAbaixo", .top = 4.6, .content = report::Line{.fullWidth = true}});
    return rep;
}

planilha::Folha FolhaCaixas(const est026::CabecalhoEstoque& cabecalho, const RodapeEstoque& rodape,
                            const std::vector<std::string>& ecos, int idioma)
{
    planilha::Folha f = FolhaEstoque(cabecalho, false, rodape);
    f.nome = "Caixas";
    f.titulo = TituloCaixas(idioma);
    f.rodape = "EST026 - " + TituloCaixas(idioma);
    f.ecosEsquerda.insert(f.ecosEsquerda.end(), ecos.begin(), ecos.end());
    f.colunas.clear();
    for (const ColunaCaixas& c : ColunasCaixas()) {
        using Tipo = planilha::Coluna::Tipo;
        const Tipo t = c.tipo == TF_CaixasEstoque::Coluna::Tipo::Inteiro ? Tipo::Inteiro
            : c.tipo == TF_CaixasEstoque::Coluna::Tipo::Decimal          ? Tipo::Decimal
                                                                         : Tipo::Texto;
        f.colunas.push_back({tr(idioma, c.titulo), c.campo, t, c.totaliza});
    }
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
    planilha::escreveFolha(livro, livro.sheet(0), FolhaCaixas(cabecalho, rodape, ecos, idioma), linhas);
    livro.saveTo(destino);
}

} // namespace estoque
