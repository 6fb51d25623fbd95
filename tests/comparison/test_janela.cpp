// The report window's two new kinds on the demo file: the stock report ended
// with its totals by warehouse and chamber (its detail pages as without
// them), and the comparison with them; their pages as the preview lays them
// out and as printed, the chart's bars measured on the printed page against
// its value axis.
#include "comparacao.h"

#include "kit/DateEdit.h"
#include "report/format.h"
#include "report/page.h"
#include "report/report.h"
#include "reports/AlmoxarifadoLayout.h"
#include "reports/ColunasEstoque.h"
#include "reports/IdadeEstoque.h"
#include "reports/U_REstoqueFisicoValorizadoQuelmar.h"
#include "ui/messages.h"

#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using namespace cmptest;

namespace {

std::string s(const QString& q) { return q.toStdString(); }

// A shown window of the demo file with every warehouse of company 1.
std::unique_ptr<TF_REstoqueFisicoValorizadoQuelmar> janela()
{
    available(Engine::SQLite);
    auto w = std::make_unique<TF_REstoqueFisicoValorizadoQuelmar>();
    w->setAttribute(Qt::WA_DontShowOnScreen);
    w->FormShow();
    w->Edt_Almoxarifado->setText("0");
    w->SaiDoCampo(w->Edt_Almoxarifado);
    return w;
}

// The texts of a laid-out page, in their order.
QStringList textos(report::Report& r, int page)
{
    QStringList out;
    for (const report::DrawOp& op : report::pageOps(r, page))
        if (op.kind == report::DrawOp::Text) out << op.text;
    return out;
}

// A page of a PDF as a raster at `dpi`.
QImage raster(const QString& pdf, int page, int dpi)
{
    QTemporaryDir dir;
    QProcess p;
    p.start("pdftoppm",
            {"-r", QString::number(dpi), "-f", QString::number(page), "-l", QString::number(page), "-png",
             "-singlefile", pdf, dir.filePath("p")});
    EXPECT_TRUE(p.waitForFinished(60000));
    return QImage(dir.filePath("p.png")).convertToFormat(QImage::Format_RGB32);
}

// Words of a PDF page with their boxes in points.
struct Palavra {
    double xMin, yMin, xMax, yMax;
    QString text;
};
std::vector<Palavra> palavras(const QString& pdf, int page)
{
    QProcess p;
    p.start("pdftotext",
            {"-bbox", "-enc", "UTF-8", "-f", QString::number(page), "-l", QString::number(page), pdf, "-"});
    EXPECT_TRUE(p.waitForFinished(60000));
    static const QRegularExpression w(
        R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
    std::vector<Palavra> out;
    for (auto it = w.globalMatch(QString::fromUtf8(p.readAllStandardOutput())); it.hasNext();) {
        const auto m = it.next();
        out.push_back({m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                       m.captured(4).toDouble(), m.captured(5)});
    }
    return out;
}

// The chart's bars as printed on page `page` of `pdf`: for each colour, the
// values of its bars top to bottom, read from the bars' drawn lengths
// against the value axis (its tick labels: whole numbers evenly spaced
// under the bars, 0 among them), not from the layout.
std::map<std::uint32_t, std::vector<double>> barrasDesenhadas(const QString& pdf, int page,
                                                              const std::vector<std::uint32_t>& cores)
{
    constexpr int kDpi = 300;
    constexpr double kPxPorPonto = kDpi / 72.0;
    const QImage img = raster(pdf, page, kDpi);
    EXPECT_FALSE(img.isNull());
    // The axis labels: the line of whole numbers that step evenly from 0.
    std::map<long, std::vector<Palavra>> porLinha;
    static const QRegularExpression inteiro(R"(^-?\d{1,3}(\.\d{3})*$)");
    for (const Palavra& p : palavras(pdf, page))
        if (inteiro.match(p.text).hasMatch()) porLinha[std::lround(p.yMin * 10)].push_back(p);
    std::vector<std::pair<double, double>> ticks; // value, x centre in px
    double topoEixo = 0;
    for (auto& [y, linha] : porLinha) {
        if (linha.size() < 3) continue;
        std::sort(linha.begin(), linha.end(), [](const Palavra& a, const Palavra& b) { return a.xMin < b.xMin; });
        std::vector<double> v;
        for (const Palavra& p : linha) v.push_back(QString(p.text).remove('.').toDouble());
        bool passo = std::find(v.begin(), v.end(), 0.0) != v.end();
        for (std::size_t i = 2; i < v.size(); ++i) passo = passo && std::abs((v[i] - v[i - 1]) - (v[1] - v[0])) < 1e-9;
        if (!passo || v[1] <= v[0]) continue;
        ticks.clear();
        for (std::size_t i = 0; i < linha.size(); ++i)
            ticks.push_back({v[i], (linha[i].xMin + linha[i].xMax) / 2 * kPxPorPonto});
        topoEixo = linha.front().yMin * kPxPorPonto;
    }
    EXPECT_GE(ticks.size(), 3u) << "no value axis found";
    if (ticks.size() < 3) return {};
    const double pxPorUnidade =
        (ticks.back().second - ticks.front().second) / (ticks.back().first - ticks.front().first);
    const double zero = ticks.front().second - ticks.front().first * pxPorUnidade;

    // Each colour's bars: runs of rows above the axis labels holding the
    // colour from the axis's zero on.
    std::map<std::uint32_t, std::vector<double>> out;
    for (std::uint32_t cor : cores) {
        int inicio = -1;
        for (int y = 0; y <= static_cast<int>(topoEixo) && y < img.height(); ++y) {
            const auto* linha = reinterpret_cast<const QRgb*>(img.constScanLine(y));
            int esquerda = -1;
            for (int x = 0; x < img.width() && esquerda < 0; ++x)
                if ((linha[x] & 0xFFFFFF) == cor) esquerda = x;
            const bool barra = esquerda >= 0 && std::abs(esquerda - zero) <= 3;
            if (barra && inicio < 0) inicio = y;
            if (!barra && inicio >= 0) {
                // The run's middle row: from the bar's left edge to one past
                // its last pixel of the colour.
                const int meio = (inicio + y - 1) / 2;
                const auto* m = reinterpret_cast<const QRgb*>(img.constScanLine(meio));
                int fim = static_cast<int>(zero);
                for (int x = 0; x < img.width(); ++x)
                    if ((m[x] & 0xFFFFFF) == cor) fim = x + 1;
                out[cor].push_back((fim - zero) / pxPorUnidade);
                inicio = -1;
            }
        }
    }
    return out;
}

// How close a bar measured on a 300 dpi raster comes to its value: a couple
// of pixels of the axis's scale.
double tolerancia(const std::vector<double>& valores)
{
    double maior = 0;
    for (double v : valores) maior = std::max(maior, std::abs(v));
    return maior / 300.0 + 1.0;
}

TEST(WarehouseTotalsWindow, DetailPagesStayTheSameAndTheSummaryEndsTheReport)
{
    ui::MessageScript messages;
    auto w = janela();
    QTemporaryDir dir;
    const QString semTotais = dir.filePath("sem.pdf"), comTotais = dir.filePath("com.pdf");
    w->ArquivoImpressao = semTotais.toStdString();
    w->B_Imprime->click();
    ASSERT_TRUE(messages.shown().empty()) << messages.shown().front().text;
    EXPECT_FALSE(w->almoxarifados());
    w->ckbTotaisAlmoxarifado->setChecked(true);
    w->ArquivoImpressao = comTotais.toStdString();
    w->B_Imprime->click();
    ASSERT_TRUE(messages.shown().empty()) << messages.shown().front().text;
    ASSERT_TRUE(w->almoxarifados());
    const est026::TotaisAlmoxarifado& t = *w->almoxarifados();

    // The detail pages as without the totals (the print time aside), the
    // summary on a page of its own after them.
    const int paginas = pdfPages(semTotais);
    ASSERT_EQ(pdfPages(comTotais), paginas + 1);
    const QRegularExpression hora(R"(\d\d/\d\d/\d{4} \d\d:\d\d(:\d\d)?)");
    for (int p = 1; p <= paginas; ++p) {
        SCOPED_TRACE(p);
        const QString com = pdfText(comTotais, p).replace(hora, "HORA").replace(QRegularExpression(R"(de \d+)"), "");
        const QString sem = pdfText(semTotais, p).replace(hora, "HORA").replace(QRegularExpression(R"(de \d+)"), "");
        EXPECT_EQ(com, sem);
    }
    const QString resumo = pdfText(comTotais, paginas + 1);
    EXPECT_TRUE(resumo.contains(QStringLiteral("Totais por almoxarifado e câmara")));
    EXPECT_TRUE(resumo.contains(QStringLiteral("Valor (R$) por almoxarifado")));
    EXPECT_TRUE(resumo.contains(QStringLiteral("<Sem Câmara>")));
    const report::FormatSettings& fs = w->ppReport_Linha()->format;
    auto impresso = [&](double v, relatorio::Formato f) {
        return QString::fromStdString(report::formatNumber(v, relatorio::padraoPagina(f), fs));
    };
    for (const est026::AlmoxarifadoTotais& a : t.almoxarifados) {
        EXPECT_TRUE(resumo.contains(QString::fromStdString(a.texto()))) << a.texto();
        EXPECT_TRUE(resumo.contains(impresso(a.total[0].valor, relatorio::Formato::Decimal))) << a.texto();
        for (const est026::CamaraTotais& c : a.camaras)
            EXPECT_TRUE(resumo.contains(impresso(c.posicoes[0].peso, relatorio::Formato::Decimal))) << c.texto();
    }
    // The grand total of the summary is the report's, which closes the
    // detail pages.
    const est026::Valores relatorio = est026::LePosicao(*w->Q_Linha).total;
    cmptest::expectValores(t.total[0], relatorio, "the summary's grand total against the report's");
    const QString total = impresso(relatorio.valor, relatorio::Formato::Decimal);
    EXPECT_TRUE(pdfText(comTotais, paginas).contains(total));
    EXPECT_TRUE(resumo.contains(total));

    // The chart's bars, as drawn, are the warehouses' totals.
    const auto barras = barrasDesenhadas(comTotais, paginas + 1, {est026::CorFaixa(0)});
    const std::vector<double>& medidas =
        barras.count(est026::CorFaixa(0)) ? barras.at(est026::CorFaixa(0)) : std::vector<double>{};
    ASSERT_EQ(medidas.size(), t.almoxarifados.size());
    std::vector<double> valores;
    for (const auto& a : t.almoxarifados) valores.push_back(a.total[0].valor);
    for (std::size_t i = 0; i < valores.size(); ++i)
        EXPECT_NEAR(medidas[i], valores[i], tolerancia(valores)) << t.almoxarifados[i].texto();
}

TEST(ComparisonWindow, PreviewPagesEchoBothDatesAndTheChartDrawsBothPositions)
{
    ui::MessageScript messages;
    auto w = janela();
    const double d1 = primeiraData(), d2 = segundaData();
    w->ckbDataBase->setChecked(true);
    w->edtDataBase->SetDate(d1);
    w->ckbCompararCom->setChecked(true);
    w->edtDataComparacao->SetDate(d2);
    w->ckbTotaisAlmoxarifado->setChecked(true);
    report::Report* previa = nullptr;
    int paginas = 0;
    QStringList primeira, ultima, todas;
    w->MostraPrevia = [&](report::Report& r) {
        previa = &r;
        paginas = r.pageCount();
        primeira = textos(r, 1);
        ultima = textos(r, paginas);
        for (int p = 1; p <= paginas; ++p) todas << textos(r, p);
    };
    w->B_Visualiza->click();
    ASSERT_TRUE(messages.shown().empty()) << messages.shown().front().text;
    ASSERT_NE(previa, nullptr);
    EXPECT_EQ(previa, w->ppReport_Comparacao());
    EXPECT_EQ(previa, w->RelatorioDaExecucao());
    ASSERT_TRUE(w->comparacao());
    EXPECT_FALSE(w->Q_Linha->active()) << "no statement rows of one moment left for an export";
    EXPECT_EQ(previa->page.width, 297.0) << "landscape";
    const QString t1 = QString::fromStdString(w->edtDataBase->Text()),
                  t2 = QString::fromStdString(w->edtDataComparacao->Text());
    for (const QString& texto : {QStringLiteral("Estoque Físico Valorizado - Comparação"), QStringLiteral("Data Base:"),
                                 t1, QStringLiteral("Comparar com:"), t2, QStringLiteral("Diferença")})
        EXPECT_TRUE(primeira.contains(texto)) << s(texto);
    EXPECT_FALSE(primeira.contains(QStringLiteral("Estoque em:"))) << "a base-date stock is not now";
    EXPECT_TRUE(todas.contains(QStringLiteral("Totais por almoxarifado e câmara")));
    EXPECT_FALSE(primeira.contains(QStringLiteral("Totais por almoxarifado e câmara")));
    // The chart ends the report (on a page of its own when it does not fit
    // under the table).
    for (const est026::AlmoxarifadoTotais& a : w->almoxarifados()->almoxarifados)
        EXPECT_TRUE(ultima.contains(QString::fromStdString(a.texto()))) << a.texto();
    const report::Chart& grafico = previa->summary[estoque::GraficoAlmoxarifados].as<report::Chart>();
    ASSERT_EQ(grafico.series.size(), 2u);
    EXPECT_EQ(grafico.series[0].name, s(t1));
    EXPECT_EQ(grafico.series[1].name, s(t2));

    // Printed, the bars of both dates as the warehouses' totals at each.
    QTemporaryDir dir;
    const QString pdf = dir.filePath("comparacao.pdf");
    w->ArquivoImpressao = pdf.toStdString();
    w->B_Imprime->click();
    ASSERT_TRUE(messages.shown().empty()) << messages.shown().front().text;
    const est026::TotaisAlmoxarifado& t = *w->almoxarifados();
    const int n = pdfPages(pdf);
    const auto barras = barrasDesenhadas(pdf, n, {est026::CorFaixa(0), est026::CorFaixa(1)});
    for (std::size_t p = 0; p < 2; ++p) {
        SCOPED_TRACE(p == 0 ? "first date" : "second date");
        std::vector<double> valores;
        for (const auto& a : t.almoxarifados) valores.push_back(a.total[p].valor);
        const auto it = barras.find(est026::CorFaixa(p));
        ASSERT_NE(it, barras.end());
        ASSERT_EQ(it->second.size(), valores.size());
        for (std::size_t i = 0; i < valores.size(); ++i)
            EXPECT_NEAR(it->second[i], valores[i], tolerancia(valores)) << t.almoxarifados[i].texto();
    }
    // The comparison's grand totals and their difference close the detail.
    const QString texto = pdfText(pdf);
    const report::FormatSettings& fs = w->ppReport_Comparacao()->format;
    const est026::ComparacaoEstoque& c = *w->comparacao();
    for (const auto& [v, f] : {std::pair{c.primeira.valor, relatorio::Formato::Decimal},
                               {c.segunda.valor, relatorio::Formato::Decimal},
                               {c.segunda.valor - c.primeira.valor, relatorio::Formato::DiferencaDecimal}}) {
        const QString impresso = QString::fromStdString(report::formatNumber(v, relatorio::padraoPagina(f), fs));
        EXPECT_TRUE(texto.contains(impresso)) << s(impresso);
    }
}

} // namespace
