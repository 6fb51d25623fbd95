/*
 * Builds the printed stock report: page header with the filters, column titles, groups by product
 * line, detail rows, totals and footer. MontaLayout fills an empty report band by band, and the
 * columns' places, formats and totals come from one list of relatorio::Coluna. The header is laid
 * out with placeholder texts, and a callback run before the band prints replaces them with the
 * current filter texts. The element builders, the line group and the header with footer are also
 * offered separately, so that other layouts can share them. The page setup has to be settled
 * before header, footer or group are built, since their positions depend on its width.
 */
#include "reports/EstoqueLayout.h"

#include "report/report.h"
#include "reports/ColunasEstoque.h"

#include <stdexcept>
#include <string>

using report::Align;
using report::Element;
using report::Font;
using report::Label;

namespace estoque {

namespace {

const Font kRotulo{"Arial", 8, false, true}; // header labels
const Font kValor{"Arial", 8}; // header values
const Font kTituloColuna{"Arial", 8, true};
const Font kDetalheTexto{"Arial", 6};
const Font kDetalheNumero{"Arial", 7};
const Font kTotal{"Arial", 7, true};
const Font kLinha{"Arial", 9, true};

// Where the page header's right-hand part (the title and the filters beside
// the left-hand column of labels) and the footer's right-hand texts begin.
constexpr double kInicioDoBlocoDireito = 59.8;
// In the footer the emission time and the page number start beyond this point and move on a wider
// page; the software name and the user stay at the left.
constexpr double kInicioDoRodapeDireito = 100.0;

// The places above are those of the portrait page.  On a wider page
// (landscape) what begins from `inicio` on keeps to the right margin, as on
// the portrait page; the rules span the page by themselves.
void aoMargemDireita(report::Band& b, const report::PageSetup& page, double inicio)
{
    // The extra width against a default portrait page. A4 portrait has 210 - 12.7 = 197.3 mm to
    // print on and landscape with the same margins 297 - 12.7 = 284.3, so elements move by 87.0
    // mm. A page of the same or smaller width is left as laid out.
    const double aMais = page.printableWidth() - report::PageSetup{}.printableWidth();
    if (aMais <= 0) return;
    // Moves what is in the band at the time of the call. A second call on the same band would
    // shift the elements again.
    for (Element& e : b.elements())
        if (e.left >= inicio) e.left += aMais;
}

// A right-aligned italic label that ends where its value begins.
Element& rotulo(report::Band& b, const char* name, const char* text, double left, double top, double width)
{
    return b.add({.name = name,
                  .left = left,
                  .top = top,
                  .width = width,
                  .font = kRotulo,
                  .align = Align::Right,
                  .content = Label{text}});
}

Element& valor(report::Band& b, const char* name, const char* text, double left, double top, double width)
{
    return b.add({.name = name, .left = left, .top = top, .width = width, .font = kValor, .content = Label{text}});
}

// A rule across the printable width.
Element regua(const char* name, double top)
{
    // Returned instead of added, so the caller picks the band and may still attach the rule to a
    // growing memo.
    return {.name = name, .top = top, .content = report::Line{.fullWidth = true}};
}

// Lays out the header in millimetres, then installs the callback that fills it. The names in
// `elemento` link the two halves: an element renamed or given another content type here must be
// changed in the callback as well.
void cabecalhoDaPagina(report::Report& r, AntesDoCabecalho antes)
{
    namespace el = elemento;
    report::Band& b = r.pageHeader;
    // Leaves room for the column titles, which titulosDasColunas places from 56.6 down in this
    // same band.
    b.height = 62.2;

    b.add({.name = el::Logo, .left = 0.8, .top = 2.1, .width = 46.6, .height = 14.6, .content = report::Picture{}});
    b.add({.name = el::Titulo,
           .left = 59.8,
           .top = 13.0,
           .width = 136.0,
           .font = Font{"Arial", 14, true},
           .align = Align::Right,
           .content = Label{"Estoque Físico Valorizado"}});
    b.add(regua("ppLineTopo", 19.6));

    // The left-hand labels end between 24.3 and 24.6, just short of the values, which start at
    // 25.4. A longer label has to begin further left, keeping its right edge.
    rotulo(b, "ppLabelEmpresaRotulo", "Empresa:", 12.4, 21.4, 12.2);
    // Read from the rows and not from the filter texts, so a pipeline used with this header must
    // carry P_EMPRESA.
    b.add({.name = el::Empresa,
           .left = 25.4,
           .top = 21.4,
           .width = 125.7,
           .font = kValor,
           .content = report::DataText{.field = "P_EMPRESA"}});
    rotulo(b, el::EstoqueEmRotulo, "Estoque em:", 153.2, 21.4, 15.9);
    b.add({.name = el::EstoqueEm,
           .left = 170.4,
           .top = 21.4,
           .width = 25.9,
           .font = kRotulo,
           .content = report::Variable{report::SystemVariable::PrintDateTime}});

    rotulo(b, "ppLabelLinhaRotulo", "Linha:", 16.9, 25.1, 7.7);
    // The "<Todas>" texts here and below are placeholders; the callback overwrites them before the
    // band prints.
    valor(b, el::Linha, "<Todas>", 25.4, 25.1, 87.3);

    rotulo(b, "ppLabelCamaraRotulo", "Câmara:", 13.8, 28.8, 10.8);
    valor(b, el::Camara, "<Todas>", 25.4, 28.8, 74.1);
    rotulo(b, el::MixRotulo, "Mix de Produto:", 100.8, 28.8, 19.8);
    valor(b, el::Mix, "", 121.7, 28.8, 63.0);

    rotulo(b, "ppLabelContratoRotulo", "Contrato:", 13.0, 32.5, 11.6);
    valor(b, el::Contrato, "<Todas>", 25.4, 32.5, 80.4);
    rotulo(b, el::DataBaseRotulo, "Data Base:", 107.2, 32.5, 14.0);
    valor(b, el::DataBase, "", 122.0, 32.5, 63.0);
    // The second date of a comparison, after the base date's.
    rotulo(b, el::DataComparacaoRotulo, "Comparar com:", 140.0, 32.5, 20.5);
    valor(b, el::DataComparacao, "", 161.5, 32.5, 34.0);

    rotulo(b, "ppLabelConservacaoRotulo", "Tipo Conservação:", 0.8, 36.2, 23.7);
    valor(b, el::Conservacao, "<Todos>", 25.4, 36.2, 79.4);
    rotulo(b, "ppLabelSIFRotulo", "SIF:", 115.9, 36.2, 5.3);
    // A memo one line high that grows downwards; what lies under it on the
    // right side moves down with it.
    b.add({.name = el::Sif,
           .left = 122.0,
           .top = 36.2,
           .width = 72.8,
           .height = 3.4,
           .font = kValor,
           .content = report::Memo{.stretch = true}});

    rotulo(b, "ppLabelProdutoRotulo", "Produto:", 13.8, 40.0, 10.6);
    valor(b, el::Produto, "<Todas>", 25.4, 40.0, 69.3);
    // The label follows the SIF memo just as its own memo does, so the two stay on one line when
    // the SIF list takes several.
    rotulo(b, "ppLabelEspecieRotulo", "Espécie Movimento:", 95.6, 41.3, 25.6).shiftRelativeTo = el::Sif;
    b.add({.name = el::EspecieMovimento,
           .left = 122.0,
           .top = 41.3,
           .width = 72.8,
           .height = 3.4,
           .font = kValor,
           .content = report::Memo{.stretch = true},
           .shiftRelativeTo = el::Sif});

    rotulo(b, el::PeriodoRotulo, "Período:", 13.8, 43.7, 10.7);
    valor(b, el::Periodo, "", 25.4, 43.7, 63.0);

    // The right-hand block under the movement kinds.
    auto abaixo = [](Element& e) -> Element& {
        // This completes a chain: a growing SIF memo pushes the movement kinds down, and these
        // push what is attached here. The left-hand column is not attached and keeps its place.
        e.shiftRelativeTo = elemento::EspecieMovimento;
        return e;
    };
    abaixo(b.add({.name = el::DisponivelVenda,
                  .left = 114.0,
                  .top = 45.2,
                  .width = 5.6,
                  .height = 5.0,
                  .content = report::CheckBox{}}));
    abaixo(valor(b, "ppLabelDisponivelTexto", "Listar Somente Caixas em Câmaras Disponíveis para Venda", 118.3, 45.8,
                 76.2));

    rotulo(b, "ppLabelAlmoxarifadoRotulo", "Almoxarifado", 5.8, 47.4, 18.5);
    valor(b, el::Almoxarifado, "<Todas>", 25.4, 47.4, 63.0);
    abaixo(b.add({.name = el::ProducaoBloqueada,
                  .left = 114.0,
                  .top = 49.2,
                  .width = 5.6,
                  .height = 5.0,
                  .content = report::CheckBox{}}));
    abaixo(valor(b, "ppLabelBloqueadaTexto", "Listar Caixas com produção \"Bloqueada\"", 118.3, 49.7, 51.5));

    rotulo(b, "ppLabelDiasRotulo", "Dias Estoque", 7.7, 51.4, 16.7);
    valor(b, el::Dias, "0 à 9999", 25.4, 51.4, 10.6);
    abaixo(b.add({.name = "ppShapeCodigo",
                  .left = 182.8,
                  .top = 51.7,
                  .width = 14.6,
                  .height = 5.0,
                  .content = report::Shape{.fill = 0xD7D7D7}}));
    abaixo(b.add({.name = "ppLabelCodigo",
                  .left = 184.5,
                  .top = 52.5,
                  .width = 12.2,
                  .font = Font{"Arial", 10, true},
                  .content = Label{"EST026"}}));

    // Comes after the header's own elements are added and before the column titles are. Titles
    // added later are therefore not shifted and stay over their columns, whose places come from
    // the column list.
    aoMargemDireita(b, r.page, kInicioDoBlocoDireito);

    // The callback owns the caller's function and works on the band it is handed, so it holds no
    // reference to locals of this method. Each call starts from a fresh CabecalhoEstoque; without
    // a function, that type's defaults are printed.
    b.beforePrint = [antes = std::move(antes)](report::Band& band) {
        CabecalhoEstoque c;
        if (antes) antes(c);
        // Fits elements whose content is a Label. The memos, the picture and the check boxes are
        // reached by their own types.
        auto textoDe = [&band](const char* name) -> std::string& { return band[name].as<Label>().text; };
        band[el::Logo].as<report::Picture>().image = c.logo;
        textoDe(el::Titulo) = c.titulo;
        textoDe(el::Linha) = c.linha;
        textoDe(el::Camara) = c.camara;
        textoDe(el::Contrato) = c.contrato;
        textoDe(el::Conservacao) = c.conservacao;
        textoDe(el::Produto) = c.produto;
        textoDe(el::Almoxarifado) = c.almoxarifado;
        textoDe(el::Dias) = c.dias;
        band[el::Sif].as<report::Memo>().text = c.sif;
        band[el::EspecieMovimento].as<report::Memo>().text = c.especieMovimento;
        textoDe(el::Mix) = c.mix;
        // Value and label are switched together, so a filter not in use leaves no lone label
        // behind. The dates, the period and the stock time below follow the same pattern.
        band[el::Mix].visible = band[el::MixRotulo].visible = c.mixVisivel;
        textoDe(el::DataBase) = c.dataBase;
        band[el::DataBase].visible = band[el::DataBaseRotulo].visible = c.dataBaseVisivel;
        textoDe(el::DataComparacao) = c.dataComparacao;
        band[el::DataComparacao].visible = band[el::DataComparacaoRotulo].visible = c.dataComparacaoVisivel;
        band[el::DisponivelVenda].as<report::CheckBox>().checked = c.somenteDisponivelVenda;
        band[el::ProducaoBloqueada].as<report::CheckBox>().checked = c.producaoBloqueada;
        textoDe(el::Periodo) = c.periodo;
        band[el::Periodo].visible = band[el::PeriodoRotulo].visible = c.periodoVisivel;
        band[el::EstoqueEm].visible = band[el::EstoqueEmRotulo].visible = c.estoqueEmVisivel;
    };
}

// The column titles under the header's filters: the texts' a little lower
// than the numbers'.
void titulosDasColunas(report::Band& b, const relatorio::Colunas& colunas)
{
    // The titles hang on the movement kinds' memo, so a header that grows pushes them down instead
    // of printing over them. The memo must already be in the band, hence the call after
    // cabecalhoDaPagina.
    auto abaixo = [](Element& e) -> Element& {
        e.shiftRelativeTo = elemento::EspecieMovimento;
        return e;
    };
    abaixo(b.add(regua("ppLineColunas", 56.6)));
    // A column without a title gets no label, though its values are still printed in the detail.
    for (const relatorio::Coluna& c : colunas)
        if (!c.titulo.empty()) abaixo(b.add(TituloDaColuna(c, relatorio::numerico(c.formato) ? 57.4 : 57.5)));
}

void grupoDaLinha(report::Report& r, const relatorio::Colunas& colunas)
{
    // The shared builder makes the heading; the footer with the line's sums is added here, since
    // it depends on the columns.
    report::Group& g = GrupoDaLinha(r, "Linha");
    g.footer.height = 5.3;
    g.footer.pick = area::TotalDaLinha;
    // Passing the group ties each sum to the current line. Its address is kept in the element, so
    // the group must stay where it is for as long as the report lives.
    for (const relatorio::Coluna& c : colunas)
        if (c.totaliza) g.footer.add(SomaDaColuna(c, &g, 0.8));
}

void detalhe(report::Report& r, const relatorio::Colunas& colunas)
{
    report::Band& d = r.detail;
    d.height = 4.0;
    d.pick = area::Produto;
    // The texts are set in 6 points and the numbers in 7; starting the texts 0.2 mm lower brings
    // both closer to a common base line.
    for (const relatorio::Coluna& c : colunas) d.add(CampoDaColuna(c, relatorio::numerico(c.formato) ? 0.3 : 0.5));
}

void resumo(report::Report& r, const relatorio::Colunas& colunas)
{
    report::Band& s = r.summary;
    s.height = 4.8;
    s.add(regua("ppLineResumoAcima", 0.0));
    // A null group makes the sum run over the whole report instead of one line.
    for (const relatorio::Coluna& c : colunas)
        if (c.totaliza) s.add(SomaDaColuna(c, nullptr, 0.8));
    s.add(regua("ppLineResumoAbaixo", 4.6));
}

void rodape(report::Report& r)
{
    report::Band& f = r.pageFooter;
    f.height = 4.8;
    f.add(regua("ppLineRodape", 0.0));
    auto rotuloRodape = [&f](const char* name, const char* text, double left, double width) {
        f.add({.name = name, .left = left, .top = 1.0, .width = width, .font = kValor, .content = Label{text}});
    };
    rotuloRodape("ppLabelSoftware", "QUILTERA Software", 2.4, 40.0);
    rotuloRodape("ppLabelUsuario", "Usuário:", 59.8, 11.4);
    // The user comes from the rows, like the company in the header, so the pipeline must also
    // carry USUARIO.
    f.add({.name = "ppDBTextUsuario",
           .left = 71.2,
           .top = 1.0,
           .width = 60.0,
           .font = kValor,
           .content = report::DataText{.field = "USUARIO"}});
    rotuloRodape("ppLabelEmissao", "Emissão", 133.6, 11.9);
    f.add({.name = "ppSystemVariableEmissao",
           .left = 145.5,
           .top = 1.0,
           .width = 30.0,
           .font = kValor,
           .content = report::Variable{report::SystemVariable::PrintDateTime, "dd/mm/yyyy hh:nn"}});
    f.add({.name = "ppSystemVariablePagina",
           .left = 181.8,
           .top = 1.0,
           .width = 14.8,
           .font = kValor,
           .align = Align::Right,
           .content = report::Variable{report::SystemVariable::PageNofM}});
    // Called once the whole footer is in place, as elements added later would keep their portrait
    // positions.
    aoMargemDireita(f, r.page, kInicioDoRodapeDireito);
}

} // namespace

// Takes over antesDoCabecalho and moves it on into the header's callback. The report must have no
// groups and no elements in its bands.
void MontaLayout(report::Report& r, report::DataPipeline* linhas, AntesDoCabecalho antesDoCabecalho)
{
    // A second layout would put a duplicate set of elements and groups beside the first, so this
    // throws before anything is changed.
    if (!r.groups().empty() || !r.pageHeader.elements().empty() || !r.detail.elements().empty() ||
        !r.summary.elements().empty() || !r.pageFooter.elements().empty())
        throw std::logic_error("MontaLayout: the report already has a layout");
    // Set first, because the header, the footer and the line group read the printable width while
    // they are built.
    r.page = report::PageSetup{}; // A4 portrait, 6.35 mm margins
    r.documentTitle = "EST026 - Estoque Físico Valorizado";
    r.allowPrintToFile = true;
    r.setPipeline(linhas);
    // One layout for both forms: the supplier's column stays empty in the
    // synthetic one.
    const relatorio::Colunas colunas = ColunasEstoque(true);
    cabecalhoDaPagina(r, std::move(antesDoCabecalho));
    titulosDasColunas(r.pageHeader, colunas);
    grupoDaLinha(r, colunas);
    detalhe(r, colunas);
    resumo(r, colunas);
    rodape(r);
}

// The name joins a prefix and the field: CODIGO_PRODUTO gives "ppDBTextCODIGO_PRODUTO". Field
// names must therefore be unique among the columns if elements are to be found by name.
report::Element CampoDaColuna(const relatorio::Coluna& c, double top)
{
    Element e{.name = "ppDBText" + c.campo,
              .left = c.left,
              .top = top,
              .width = c.largura,
              .font = relatorio::numerico(c.formato) ? kDetalheNumero : kDetalheTexto,
              .align = c.alinhamentoNaPagina()};
    e.content = report::DataText{
        .field = c.campo, .format = relatorio::padraoPagina(c.formato), .blankWhenZero = c.vazioQuandoZero};
    return e;
}

// Serves both kinds of total: with a group it sums within that group, with null over the report.
// The differing prefixes keep the two apart by name. Sums are right-aligned whatever the alignment
// of the column.
report::Element SomaDaColuna(const relatorio::Coluna& c, const report::Group* g, double top)
{
    Element e{.name = (g ? "ppDBCalcGrupo" : "ppDBCalcTotal") + c.campo,
              .left = c.left,
              .top = top,
              .width = c.largura,
              .font = kTotal,
              .align = Align::Right};
    e.content = report::Calc{
        .field = c.campo, .group = g, .format = relatorio::padraoPagina(c.formato), .blankWhenZero = c.vazioQuandoZero};
    return e;
}

report::Element TituloDaColuna(const relatorio::Coluna& c, double top)
{
    // A title has a place of its own, which may differ from the column's left edge, width and
    // alignment.
    const relatorio::LugarTitulo l = c.lugarDoTitulo();
    return {.name = "ppLabelCol" + c.campo,
            .left = l.left,
            .top = top,
            .width = l.largura,
            .font = kTituloColuna,
            .align = l.alinhamento,
            .content = Label{c.titulo}};
}

// Groups by the line's sequence number and shows its description, so two lines with the same
// description stay separate. The rows must arrive with each line's rows together, or a line would
// be printed as several groups. The footer is left for the caller to fill.
report::Group& GrupoDaLinha(report::Report& r, const std::string& rotulo)
{
    report::Group& g = r.addGroup("SEQUENCIAL_LINHA");
    g.outlineField = "DESCRICAO_LINHA";
    g.header.height = 5.8;
    g.header.add({.name = "ppLabelGrupoLinha",
                  .left = 4.8,
                  .top = 0.6,
                  .width = 11.0,
                  .font = kLinha,
                  .content = Label{rotulo}});
    g.header.add({.name = "ppDBTextGrupoLinha",
                  .left = 16.4,
                  .top = 0.6,
                  .width = r.page.printableWidth() - 16.9, // 180.4 mm on A4 portrait
                  .font = kLinha,
                  .content = report::DataText{.field = "DESCRICAO_LINHA"}});
    g.header.add(regua("ppLineGrupo", 4.8));
    return g;
}

// For a report with columns of its own. Set r.page before the call; column titles may be added to
// the header afterwards, attached to the movement kinds' memo as titulosDasColunas does.
void CabecalhoERodape(report::Report& r, AntesDoCabecalho antesDoCabecalho)
{
    cabecalhoDaPagina(r, std::move(antesDoCabecalho));
    rodape(r);
}

std::unique_ptr<report::Report> CriaRelatorio(report::DataPipeline* linhas, AntesDoCabecalho antesDoCabecalho)
{
    // A new report has no groups or elements yet, which is what MontaLayout requires.
    auto r = std::make_unique<report::Report>();
    MontaLayout(*r, linhas, std::move(antesDoCabecalho));
    return r;
}

} // namespace estoque
