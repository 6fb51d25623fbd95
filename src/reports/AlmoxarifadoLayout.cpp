#include "reports/AlmoxarifadoLayout.h"

#include "report/report.h"
#include "reports/ColunasEstoque.h"
#include "reports/EstoqueLayout.h"
#include "reports/IdadeEstoque.h"
#include "ui/language.h"

#include <algorithm>
#include <utility>

using report::Align;
using report::Element;
using report::Font;
using report::Label;

namespace estoque {

namespace {

const Font kTexto{"Arial", 7};
const Font kNegrito{"Arial", 7, true};
const Font kTitulo{"Arial", 9, true};
const Font kTituloColuna{"Arial", 8, true};

constexpr double kLinha = 4.0; // a row
constexpr double kCelula = 3.3; // a cell: one line of its 7 pt text (a longer name grows it)
constexpr double kRecuo = 4.0; // chambers under their warehouse

std::string tr(int idioma, const char* pt, const char* es, const char* en)
{
    return ui::Translations{pt, es, en}.forLanguage(idioma);
}

// The rows of the table, one under another.  Every cell is a stretching
// memo: a band is cut only between two rows, and a name longer than its
// column grows its row and moves the rows under it down.
class Tabela {
public:
    Tabela(report::Band& band, const relatorio::Colunas& colunas, const report::FormatSettings& formato, double top)
        : b_(band), colunas_(colunas), formato_(formato), y_(top)
    {
    }

    // A row: the text in the first column (indented by `recuo`), the
    // measures (none: a heading row) in the others.
    void linha(const std::string& texto, double recuo, const std::vector<double>& medidas, bool negrito)
    {
        const std::string nome = "ppMemoAlmoxarifado" + std::to_string(++linhas_);
        const relatorio::Coluna& primeira = colunas_.front();
        celula(nome, texto, primeira.left + recuo, primeira.largura - recuo, Align::Left, negrito);
        for (std::size_t i = 0; i < medidas.size() && i + 1 < colunas_.size(); ++i) {
            const relatorio::Coluna& c = colunas_[i + 1];
            const double v = medidas[i];
            const std::string t = c.vazioQuandoZero && v == 0
                ? std::string()
                : report::formatNumber(v, relatorio::padraoPagina(c.formato), formato_);
            celula(nome + "_" + c.campo, t, c.left, c.largura, c.alinhamentoNaPagina(), negrito);
        }
        anterior_ = nome;
        y_ += kLinha;
    }

    // A rule at `dy` under the current row's top, from `left` over `largura`
    // (0: the printable width).
    void regua(double dy, double left = 0, double largura = 0, double peso = 0.75)
    {
        Element e{.name = "ppLineAlmoxarifado" + std::to_string(++reguas_),
                  .left = left,
                  .top = y_ + dy,
                  .width = largura,
                  .content = report::Line{.weight = peso, .fullWidth = largura == 0},
                  .shiftRelativeTo = anterior_};
        b_.add(std::move(e));
    }

    // Anything else below the rows, moving down with them.
    Element& acrescenta(Element e)
    {
        e.shiftRelativeTo = anterior_;
        return b_.add(std::move(e));
    }

    double& y() { return y_; }

private:
    void celula(std::string nome, const std::string& texto, double left, double largura, Align align, bool negrito)
    {
        b_.add({.name = std::move(nome),
                .left = left,
                .top = y_ + 0.3,
                .width = largura,
                .height = kCelula,
                .font = negrito ? kNegrito : kTexto,
                .align = align,
                .content = report::Memo{.text = texto, .stretch = true},
                .shiftRelativeTo = anterior_});
    }

    report::Band& b_;
    const relatorio::Colunas& colunas_;
    const report::FormatSettings& formato_;
    double y_;
    int linhas_ = 0, reguas_ = 0;
    std::string anterior_;
};

} // namespace

std::string TituloGraficoAlmoxarifados(int idioma)
{
    return tr(idioma, "Valor (R$) por almoxarifado", "Valor (R$) por almacén", "Value (R$) by warehouse");
}

void AcrescentaTotaisAlmoxarifado(report::Report& r, const est026::TotaisAlmoxarifado& totais,
                                  const relatorio::Colunas& colunas, const std::vector<std::string>& posicoes,
                                  int idioma, const std::string& campoFixo)
{
    // The grand totals where the summary printed them, at the end of the
    // last product line; the summary starts a page of its own.
    report::Group inteiro;
    inteiro.field = campoFixo;
    inteiro.footer.height = r.summary.height;
    for (const Element& e : r.summary.elements()) inteiro.footer.add(e);
    r.groups().push_front(std::move(inteiro));
    r.summary = report::Band{};
    report::Band& s = r.summary;
    s.newPage = true;

    s.add({.name = "ppLabelTotaisAlmoxarifado",
           .top = 1.0,
           .width = 200,
           .font = kTitulo,
           .content = Label{tr(idioma, "Totais por almoxarifado e câmara", "Totales por almacén y cámara",
                               "Totals by warehouse and chamber")}});
    double y = 7.0;
    // The positions' names over their columns, centred, with a rule under each.
    bool grupos = false;
    for (std::size_t i = 1; i < colunas.size(); ++i) {
        const relatorio::Coluna& c = colunas[i];
        if (c.grupo.empty() || (i > 1 && colunas[i - 1].grupo == c.grupo)) continue;
        std::size_t fim = i;
        while (fim + 1 < colunas.size() && colunas[fim + 1].grupo == c.grupo) ++fim;
        const double left = c.left, largura = colunas[fim].left + colunas[fim].largura - c.left;
        s.add({.name = "ppLabelGrupoAlmoxarifado" + std::to_string(i),
               .left = left,
               .top = y,
               .width = largura,
               .font = kTituloColuna,
               .align = Align::Center,
               .content = Label{c.grupo}});
        s.add({.name = "ppLineGrupoAlmoxarifado" + std::to_string(i),
               .left = left + 1,
               .top = y + 3.6,
               .width = largura - 2,
               .content = report::Line{.weight = 0.5}});
        grupos = true;
    }
    if (grupos) y += 4.2;
    for (const relatorio::Coluna& c : colunas) s.add(TituloDaColuna(c, y));
    y += 4.0;
    s.add({.name = "ppLineTitulosAlmoxarifado", .top = y, .content = report::Line{.fullWidth = true}});

    const double inicioMedidas = colunas.size() > 1 ? colunas[1].left : 0;
    const double fimMedidas = colunas.back().left + colunas.back().largura;
    Tabela t(s, colunas, r.format, y + 0.6);
    for (const est026::AlmoxarifadoTotais& a : totais.almoxarifados) {
        t.linha(a.texto(), 0, {}, true);
        for (const est026::CamaraTotais& c : a.camaras)
            t.linha(c.texto(), kRecuo, ValoresDasMedidas(c.posicoes), false);
        t.regua(0.1, inicioMedidas, fimMedidas - inicioMedidas, 0.5);
        t.linha(tr(idioma, "Total do almoxarifado", "Total del almacén", "Warehouse total"), kRecuo,
                ValoresDasMedidas(a.total), true);
        t.y() += 1.0;
    }
    t.regua(0);
    t.linha(tr(idioma, "Total geral", "Total general", "Grand total"), 0, ValoresDasMedidas(totais.total), true);
    t.regua(0);

    // The chart of the value by warehouse, under its title.
    double& yg = t.y();
    yg += 4.0;
    report::Chart chart;
    chart.title = TituloGraficoAlmoxarifados(idioma);
    chart.format = relatorio::padraoPagina(relatorio::Formato::Decimal);
    chart.axisFormat = relatorio::padraoPagina(relatorio::Formato::Caixas);
    chart.stacked = false;
    const std::size_t n = std::max<std::size_t>(1, totais.posicoes);
    for (std::size_t p = 0; p < n; ++p) {
        report::ChartSeries serie{
            .name = p < posicoes.size() && n > 1 ? posicoes[p] : tr(idioma, "Valor (R$)", "Valor (R$)", "Value (R$)"),
            .color = est026::CorFaixa(p),
            .values = {}};
        for (const est026::AlmoxarifadoTotais& a : totais.almoxarifados)
            serie.values.push_back(p < a.total.size() ? a.total[p].valor : 0);
        chart.series.push_back(std::move(serie));
    }
    for (const est026::AlmoxarifadoTotais& a : totais.almoxarifados) chart.categories.push_back(a.texto());
    const double altura =
        std::clamp(30.0 + (n > 1 ? 11.0 : 7.0) * static_cast<double>(totais.almoxarifados.size()), 46.0, 156.0);
    t.acrescenta({.name = GraficoAlmoxarifados,
                  .top = yg,
                  .width = r.page.printableWidth(),
                  .height = altura,
                  .font = Font{"Arial", 7},
                  .content = std::move(chart)});
    s.height = yg + altura + 1.0;
}

} // namespace estoque
