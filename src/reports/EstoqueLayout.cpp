#include "reports/EstoqueLayout.h"

#include "report/report.h"

#include <stdexcept>
#include <string>

using report::Align;
using report::Element;
using report::Font;

namespace estoque {

namespace {

const Font kRotulo{"Arial", 8, false, true};     // header labels
const Font kValor{"Arial", 8};                   // header values
const Font kTituloColuna{"Arial", 8, true};
const Font kDetalheTexto{"Arial", 6};
const Font kDetalheNumero{"Arial", 7};
const Font kTotal{"Arial", 7, true};
const Font kLinha{"Arial", 9, true};

const char* const kCaixas = "#,0;-#,0";
const char* const kDecimal = "#,0.000;-#,0.000";

// Detail columns; group sums and grand totals print in the same places.
struct Coluna {
    double left, width;
};
const Coluna kColCodigo{0.0, 12.4};
const Coluna kColDescricao{13.5, 58.7};
const Coluna kColFornecedor{74.3, 46.0};
const Coluna kColCaixas{128.0, 9.6};
const Coluna kColPeso{140.0, 15.9};
const Coluna kColUnitario{158.8, 14.8};
const Coluna kColTotal{175.0, 21.5};

// A right-aligned italic label that ends where its value begins.
Element& rotulo(report::Band& b, const char* name, const char* text, double left, double top, double width)
{
    return b.add(Element::label(name, text, left, top, width, kRotulo, Align::Right));
}

Element& valor(report::Band& b, const char* name, const char* text, double left, double top, double width)
{
    return b.add(Element::label(name, text, left, top, width, kValor));
}

void cabecalhoDaPagina(report::Report& r, AntesDoCabecalho antes)
{
    namespace el = elemento;
    report::Band& b = r.pageHeader;
    b.height = 62.2;

    Element& logo = b.add(Element::picture(el::Logo, 0.8, 2.1, 46.6, 14.6));
    (void)logo;
    b.add(Element::label(el::Titulo, "Estoque Físico Valorizado", 59.8, 13.0, 136.0, Font{"Arial", 14, true},
                         Align::Right));
    b.add(Element::line("ppLineTopo", 19.6));

    rotulo(b, "ppLabelEmpresaRotulo", "Empresa:", 12.4, 21.4, 12.2);
    b.add(Element::dataText(el::Empresa, "P_EMPRESA", 25.4, 21.4, 125.7, kValor));
    rotulo(b, el::EstoqueEmRotulo, "Estoque em:", 153.2, 21.4, 15.9);
    b.add(Element::variableText(el::EstoqueEm, report::SystemVariable::PrintDateTime, 170.4, 21.4, 25.9, kRotulo));

    rotulo(b, "ppLabelLinhaRotulo", "Linha:", 16.9, 25.1, 7.7);
    valor(b, el::Linha, "<Todas>", 25.4, 25.1, 87.3);

    rotulo(b, "ppLabelCamaraRotulo", "Câmara:", 13.8, 28.8, 10.8);
    valor(b, el::Camara, "<Todas>", 25.4, 28.8, 74.1);
    rotulo(b, el::MixRotulo, "Mix de Produto:", 100.8, 28.8, 19.8);
    valor(b, el::Mix, "", 121.7, 28.8, 63.0);

    rotulo(b, "ppLabelContratoRotulo", "Contrato:", 13.0, 32.5, 11.6);
    valor(b, el::Contrato, "<Todas>", 25.4, 32.5, 80.4);
    rotulo(b, el::DataBaseRotulo, "Data Base:", 107.2, 32.5, 14.0);
    valor(b, el::DataBase, "", 122.0, 32.5, 63.0);

    rotulo(b, "ppLabelConservacaoRotulo", "Tipo Conservação:", 0.8, 36.2, 23.7);
    valor(b, el::Conservacao, "<Todos>", 25.4, 36.2, 79.4);
    rotulo(b, "ppLabelSIFRotulo", "SIF:", 115.9, 36.2, 5.3);
    // A memo one line high that grows downwards; what lies under it on the
    // right side moves down with it.
    b.add(Element::memo(el::Sif, "", "", 122.0, 36.2, 72.8, 3.4, kValor, true));

    rotulo(b, "ppLabelProdutoRotulo", "Produto:", 13.8, 40.0, 10.6);
    valor(b, el::Produto, "<Todas>", 25.4, 40.0, 69.3);
    rotulo(b, "ppLabelEspecieRotulo", "Espécie Movimento:", 95.6, 41.3, 25.6).shiftRelativeTo = el::Sif;
    b.add(Element::memo(el::EspecieMovimento, "", "", 122.0, 41.3, 72.8, 3.4, kValor, true)).shiftRelativeTo =
        el::Sif;

    rotulo(b, el::PeriodoRotulo, "Período:", 13.8, 43.7, 10.7);
    valor(b, el::Periodo, "", 25.4, 43.7, 63.0);

    // The right-hand block under the movement kinds.
    auto abaixo = [](Element& e) -> Element& {
        e.shiftRelativeTo = elemento::EspecieMovimento;
        return e;
    };
    abaixo(b.add(Element::checkBox(el::DisponivelVenda, 114.0, 45.2, 5.6, 5.0)));
    abaixo(valor(b, "ppLabelDisponivelTexto", "Listar Somente Caixas em Câmaras Disponíveis para Venda", 118.3, 45.8,
                 76.2));

    rotulo(b, "ppLabelAlmoxarifadoRotulo", "Almoxarifado", 5.8, 47.4, 18.5);
    valor(b, el::Almoxarifado, "<Todas>", 25.4, 47.4, 63.0);
    abaixo(b.add(Element::checkBox(el::ProducaoBloqueada, 114.0, 49.2, 5.6, 5.0)));
    abaixo(valor(b, "ppLabelBloqueadaTexto", "Listar Caixas com produção \"Bloqueada\"", 118.3, 49.7, 51.5));

    rotulo(b, "ppLabelDiasRotulo", "Dias Estoque", 7.7, 51.4, 16.7);
    valor(b, el::Dias, "0 à 9999", 25.4, 51.4, 10.6);
    abaixo(b.add(Element::shape("ppShapeCodigo", 182.8, 51.7, 14.6, 5.0, 0xD7D7D7)));
    abaixo(b.add(Element::label("ppLabelCodigo", "EST026", 184.5, 52.5, 12.2, Font{"Arial", 10, true})));

    abaixo(b.add(Element::line("ppLineColunas", 56.6)));
    abaixo(b.add(Element::label("ppLabelColProduto", "Produto", 1.6, 57.5, 11.6, kTituloColuna)));
    abaixo(b.add(Element::label("ppLabelColDescricao", "Descrição", 13.5, 57.5, 14.3, kTituloColuna)));
    abaixo(b.add(Element::label("ppLabelColCaixas", "Caixas", 127.9, 57.4, 9.5, kTituloColuna, Align::Right)));
    abaixo(b.add(Element::label("ppLabelColPeso", "Peso", 148.4, 57.4, 7.4, kTituloColuna)));
    abaixo(b.add(Element::label("ppLabelColUnitario", "Valor Unit.", 158.7, 57.4, 14.8, kTituloColuna, Align::Right)));
    abaixo(b.add(Element::label("ppLabelColTotal", "Valor Total", 174.9, 57.4, 21.5, kTituloColuna, Align::Right)));

    b.beforePrint = [antes = std::move(antes)](report::Band& band) {
        CabecalhoEstoque c;
        if (antes)
            antes(c);
        band[el::Logo].image = c.logo;
        band[el::Titulo].text = c.titulo;
        band[el::Linha].text = c.linha;
        band[el::Camara].text = c.camara;
        band[el::Contrato].text = c.contrato;
        band[el::Conservacao].text = c.conservacao;
        band[el::Produto].text = c.produto;
        band[el::Almoxarifado].text = c.almoxarifado;
        band[el::Dias].text = c.dias;
        band[el::Sif].text = c.sif;
        band[el::EspecieMovimento].text = c.especieMovimento;
        band[el::Mix].text = c.mix;
        band[el::Mix].visible = band[el::MixRotulo].visible = c.mixVisivel;
        band[el::DataBase].text = c.dataBase;
        band[el::DataBase].visible = band[el::DataBaseRotulo].visible = c.dataBaseVisivel;
        band[el::DisponivelVenda].checked = c.somenteDisponivelVenda;
        band[el::ProducaoBloqueada].checked = c.producaoBloqueada;
        band[el::Periodo].text = c.periodo;
        band[el::Periodo].visible = band[el::PeriodoRotulo].visible = c.periodoVisivel;
        band[el::EstoqueEm].visible = band[el::EstoqueEmRotulo].visible = c.estoqueEmVisivel;
    };
}

void grupoDaLinha(report::Report& r)
{
    report::Group& g = r.addGroup("SEQUENCIAL_LINHA");
    g.outlineField = "DESCRICAO_LINHA";
    g.header.height = 5.8;
    g.header.add(Element::label("ppLabelGrupoLinha", "Linha", 4.8, 0.6, 11.0, kLinha));
    g.header.add(Element::dataText("ppDBTextGrupoLinha", "DESCRICAO_LINHA", 16.4, 0.6, 180.4, kLinha));
    g.header.add(Element::line("ppLineGrupo", 4.8));

    g.footer.height = 5.3;
    g.footer.add(Element::calcSum("ppDBCalcGrupoCaixas", "CAIXAS", 0, kColCaixas.left, 0.8, kColCaixas.width, kTotal,
                                  Align::Right, kCaixas, true));
    g.footer.add(Element::calcSum("ppDBCalcGrupoPeso", "PESO", 0, kColPeso.left, 0.8, kColPeso.width, kTotal,
                                  Align::Right, kDecimal, true));
    g.footer.add(Element::calcSum("ppDBCalcGrupoValor", "VALOR_TOTAL", 0, kColTotal.left, 0.8, kColTotal.width,
                                  kTotal, Align::Right, kDecimal, false));
}

void detalhe(report::Report& r)
{
    report::Band& d = r.detail;
    d.height = 4.0;
    d.add(Element::dataText("ppDBTextCodigo", "CODIGO_PRODUTO", kColCodigo.left, 0.5, kColCodigo.width, kDetalheTexto,
                            Align::Right));
    d.add(Element::dataText("ppDBTextDescricao", "DESCRICAO_PRODUTO", kColDescricao.left, 0.5, kColDescricao.width,
                            kDetalheTexto));
    d.add(Element::dataText("ppDBTextFornecedor", "RAZAO_SOCIAL", kColFornecedor.left, 0.5, kColFornecedor.width,
                            kDetalheTexto));
    d.add(Element::dataText("ppDBTextCaixas", "CAIXAS", kColCaixas.left, 0.3, kColCaixas.width, kDetalheNumero,
                            Align::Right, kCaixas, true));
    d.add(Element::dataText("ppDBTextPeso", "PESO", kColPeso.left, 0.3, kColPeso.width, kDetalheNumero, Align::Right,
                            kDecimal, true));
    d.add(Element::dataText("ppDBTextUnitario", "VALOR_UNITARIO", kColUnitario.left, 0.3, kColUnitario.width,
                            kDetalheNumero, Align::Right, kDecimal, false));
    d.add(Element::dataText("ppDBTextTotal", "VALOR_TOTAL", kColTotal.left, 0.3, kColTotal.width, kDetalheNumero,
                            Align::Right, kDecimal, false));
}

void resumo(report::Report& r)
{
    report::Band& s = r.summary;
    s.height = 4.8;
    s.add(Element::line("ppLineResumoAcima", 0.0));
    s.add(Element::calcSum("ppDBCalcTotalCaixas", "CAIXAS", -1, kColCaixas.left, 0.8, kColCaixas.width, kTotal,
                           Align::Right, kCaixas, true));
    s.add(Element::calcSum("ppDBCalcTotalPeso", "PESO", -1, kColPeso.left, 0.8, kColPeso.width, kTotal, Align::Right,
                           kDecimal, true));
    s.add(Element::calcSum("ppDBCalcTotalValor", "VALOR_TOTAL", -1, kColTotal.left, 0.8, kColTotal.width, kTotal,
                           Align::Right, kDecimal, false));
    s.add(Element::line("ppLineResumoAbaixo", 4.6));
}

void rodape(report::Report& r)
{
    report::Band& f = r.pageFooter;
    f.height = 4.8;
    f.add(Element::line("ppLineRodape", 0.0));
    f.add(Element::label("ppLabelSoftware", "QUILTERA Software", 2.4, 1.0, 40.0, kValor));
    f.add(Element::label("ppLabelUsuario", "Usuário:", 59.8, 1.0, 11.4, kValor));
    f.add(Element::dataText("ppDBTextUsuario", "USUARIO", 71.2, 1.0, 60.0, kValor));
    f.add(Element::label("ppLabelEmissao", "Emissão", 133.6, 1.0, 11.9, kValor));
    f.add(Element::variableText("ppSystemVariableEmissao", report::SystemVariable::PrintDateTime, 145.5, 1.0, 30.0,
                                kValor, Align::Left, "dd/mm/yyyy hh:nn"));
    f.add(Element::variableText("ppSystemVariablePagina", report::SystemVariable::PageNofM, 181.8, 1.0, 14.8, kValor,
                                Align::Right));
}

} // namespace

void MontaLayout(report::Report& r, report::DataPipeline* linhas, AntesDoCabecalho antesDoCabecalho)
{
    if (!r.groups().empty() || !r.pageHeader.elements().empty() || !r.detail.elements().empty()
        || !r.summary.elements().empty() || !r.pageFooter.elements().empty())
        throw std::logic_error("MontaLayout: the report already has a layout");
    r.page = report::PageSetup{};   // A4 portrait, 6.35 mm margins
    r.documentTitle = "EST026 - Estoque Físico Valorizado";
    r.allowPrintToFile = true;
    r.setPipeline(linhas);
    cabecalhoDaPagina(r, std::move(antesDoCabecalho));
    grupoDaLinha(r);
    detalhe(r);
    resumo(r);
    rodape(r);
}

std::unique_ptr<report::Report> CriaRelatorio(report::DataPipeline* linhas, AntesDoCabecalho antesDoCabecalho)
{
    auto r = std::make_unique<report::Report>();
    MontaLayout(*r, linhas, std::move(antesDoCabecalho));
    return r;
}

} // namespace estoque
