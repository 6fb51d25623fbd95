// The stock at two dates and the totals by warehouse and chamber, on both
// engines: each position through the ERP's base-date routine and the report
// statement against plain sums on the base tables at its date (boxes
// produced, shipped, moved and blocked between the dates, an empty date);
// the totals by warehouse and chamber against plain sums and the report's
// grand total; est026-report's PDF and workbook (recalculated by
// LibreOffice) against the same plain sums.
#include "comparacao.h"

#include "db/db.h"
#include "reports/EstoqueFiltro.h"
#include "reports/q_almoxarifado_sql.h"
#include "reports/q_linha_preparo.h"
#include "reports/q_linha_sql.h"
#include "reports/q_posicoes.h"
#include "text/format.h"
#include "text/numbers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace cmptest;

namespace {

class ComparisonOnEngine : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override
    {
        if (!available(GetParam()))
            GTEST_SKIP() << "no PostgreSQL instance: start one with eval \"$(bash scripts/pg-instance.sh start)\"";
    }
};

std::string nomeDoMotor(const ::testing::TestParamInfo<Engine>& info) { return engineName(info.param); }

struct Caso {
    const char* what;
    Filtro filtro;
    double primeira, segunda;
};

std::vector<Caso> casos()
{
    Filtro blocked;
    blocked.almoxarifado = 1;
    blocked.bloqueadas = false;
    blocked.classes = {"CSO", "MIU", "CCO"};
    Filtro semCamara;
    semCamara.empresa = 0;
    semCamara.semCamara = true;
    return {
        {"company 1, every warehouse, blocked production listed", {}, primeiraData(), segundaData()},
        {"warehouse 1, three classes, blocked production left out", blocked, primeiraData(), segundaData()},
        {"every company, boxes without a chamber", semCamara, primeiraData(), segundaData()},
        // The later date first, and a second date before any production.
        {"an empty second date", {}, segundaData(), hoje() - 5000},
    };
}

// The report's filter of a case, compared and totalled by warehouse.
est026::EstoqueFiltro filtroDe(const Filtro& c, double primeira, double segunda)
{
    est026::EstoqueFiltro f;
    f.empresa = c.empresa;
    f.almoxarifado = c.almoxarifado;
    auto tem = [&c](const char* classe) {
        return std::find(c.classes.begin(), c.classes.end(), classe) != c.classes.end();
    };
    f.tendal = tem("CCO");
    f.desossa = tem("CSO");
    f.miudos = tem("MIU");
    f.subProduto = tem("SUB");
    f.camara = c.semCamara ? -1 : 0;
    f.usaDataBase = true;
    f.dataBase = primeira;
    f.comparaData = true;
    f.dataComparacao = segunda;
    f.producaoBloqueada = c.bloqueadas;
    f.totaisAlmoxarifado = true;
    return f;
}

est026::Valores ou0(const std::map<std::pair<std::string, double>, est026::Valores>& m,
                    const std::pair<std::string, double>& k)
{
    const auto it = m.find(k);
    return it == m.end() ? est026::Valores{} : it->second;
}

TEST_P(ComparisonOnEngine, BothPositionsAgreeWithPlainSumsAtTheirDates)
{
    const Engine e = GetParam();
    for (const Caso& c : casos()) {
        SCOPED_TRACE(c.what);
        const est026::EstoqueFiltro f = filtroDe(c.filtro, c.primeira, c.segunda);
        db::Query q(database(e));
        q.setSql(QLinhaSql());
        q.beforeOpen = [&f](db::Query& d) { est026::QLinhaSecoesDoFiltro(d, f); };
        std::vector<std::string> passos;
        const est026::LeituraComparacao lido = est026::ConsultaComparacao(
            q, f, [e] { return agora(e); },
            [&](const char* p, const auto& trabalho) {
                passos.push_back(p);
                trabalho();
            });
        // One position generated and read after the other.
        const std::vector<std::string> umaPosicao = {est026::passo::DataBase, est026::passo::Estoque,
                                                     est026::passo::Almoxarifados};
        std::vector<std::string> duas = umaPosicao;
        duas.insert(duas.end(), umaPosicao.begin(), umaPosicao.end());
        EXPECT_EQ(passos, duas);
        EXPECT_FALSE(q.active());

        const PorProduto p1 = somasPorProduto(e, c.filtro, c.primeira), p2 = somasPorProduto(e, c.filtro, c.segunda);
        ASSERT_FALSE(p1.empty() && p2.empty()) << "the case selects boxes";
        const est026::ComparacaoEstoque& cmp = lido.comparacao;
        EXPECT_EQ(cmp.primeiraData, c.primeira);
        EXPECT_EQ(cmp.segundaData, c.segunda);
        std::set<std::pair<std::string, double>> vistas;
        for (const est026::LinhaComparacao& l : cmp.linhas) {
            const std::pair<std::string, double> k{l.produto.codigoLinha, l.produto.codigoProduto};
            const std::string onde = "line " + k.first + " product " + text::decimalText(k.second);
            EXPECT_TRUE(vistas.insert(k).second) << onde << " twice";
            // Zeros at a date without the product.
            expectValores(l.primeira, ou0(p1, k), onde + " at the first date");
            expectValores(l.segunda, ou0(p2, k), onde + " at the second date");
        }
        std::set<std::pair<std::string, double>> esperadas;
        for (const auto& m : {p1, p2})
            for (const auto& [k, v] : m) esperadas.insert(k);
        EXPECT_EQ(vistas, esperadas) << "every product of either date, once";
        // In the report statement's order: line code, product code.
        for (std::size_t i = 1; i < cmp.linhas.size(); ++i)
            EXPECT_LE(std::make_pair(cmp.linhas[i - 1].produto.codigoLinha, cmp.linhas[i - 1].produto.codigoProduto),
                      std::make_pair(cmp.linhas[i].produto.codigoLinha, cmp.linhas[i].produto.codigoProduto));
        expectValores(cmp.primeira, total(p1), "grand totals at the first date");
        expectValores(cmp.segunda, total(p2), "grand totals at the second date");

        // The totals by warehouse and chamber at both dates, adding up to
        // the report's grand totals.
        ASSERT_TRUE(lido.almoxarifados);
        const est026::TotaisAlmoxarifado& t = *lido.almoxarifados;
        ASSERT_EQ(t.posicoes, 2u);
        const PorCamara c1 = somasPorCamara(e, c.filtro, c.primeira), c2 = somasPorCamara(e, c.filtro, c.segunda);
        std::set<std::pair<double, double>> camaras, camarasEsperadas;
        for (const auto& m : {c1, c2})
            for (const auto& [k, v] : m) camarasEsperadas.insert(k);
        for (const est026::AlmoxarifadoTotais& a : t.almoxarifados) {
            est026::Valores soma[2];
            for (const est026::CamaraTotais& cam : a.camaras) {
                const std::pair<double, double> k{a.codigo, cam.semCamara ? -1 : cam.codigo};
                camaras.insert(k);
                const std::string onde = "warehouse " + text::decimalText(k.first) + " chamber " + cam.texto();
                for (int p = 0; p < 2; ++p) {
                    const PorCamara& plain = p == 0 ? c1 : c2;
                    const auto it = plain.find(k);
                    expectValores(cam.posicoes.at(p), it == plain.end() ? est026::Valores{} : it->second,
                                  onde + (p == 0 ? " at the first date" : " at the second date"));
                    soma[p] += cam.posicoes.at(p);
                }
            }
            for (int p = 0; p < 2; ++p) expectValores(a.total.at(p), soma[p], "warehouse total " + a.texto());
        }
        EXPECT_EQ(camaras, camarasEsperadas) << "every warehouse and chamber of either date, once";
        expectValores(t.total.at(0), cmp.primeira, "the warehouses' grand total is the report's, first date");
        expectValores(t.total.at(1), cmp.segunda, "the warehouses' grand total is the report's, second date");
    }
}

// The edits are in the first case's positions: a product at the second
// date only and one at the first only, each with zeros at the other date;
// blocked boxes are in a position only when blocked production is listed.
TEST_P(ComparisonOnEngine, TheFixtureMovesBoxesBetweenTheDates)
{
    const Engine e = GetParam();
    const Filtro todos;
    const PorProduto p1 = somasPorProduto(e, todos, primeiraData()), p2 = somasPorProduto(e, todos, segundaData());
    auto codigo = [](const char* c) { return text::readDecimal(c).value(); };
    auto tem = [&](const PorProduto& p, const char* c) {
        for (const auto& [k, v] : p)
            if (k.second == codigo(c)) return true;
        return false;
    };
    EXPECT_FALSE(tem(p1, kProdutoNovo));
    EXPECT_TRUE(tem(p2, kProdutoNovo));
    EXPECT_TRUE(tem(p1, kProdutoExpedido));
    EXPECT_FALSE(tem(p2, kProdutoExpedido));
    Filtro semBloqueadas;
    semBloqueadas.bloqueadas = false;
    EXPECT_LT(total(somasPorProduto(e, semBloqueadas, segundaData())).caixas, total(p2).caixas);
    EXPECT_NE(total(p1).caixas, total(p2).caixas);
    EXPECT_TRUE(somasPorProduto(e, todos, hoje() - 5000).empty()) << "no box so old";
}

// The current stock's totals by warehouse and chamber (one position):
// against plain sums, and their grand total against the report statement's
// rows of the same filter.
TEST_P(ComparisonOnEngine, CurrentTotalsByWarehouseAgreeWithPlainSumsAndTheReport)
{
    const Engine e = GetParam();
    est026::EstoqueFiltro f;
    f.empresa = 1;
    f.totaisAlmoxarifado = true;
    const est026::TotaisAlmoxarifado t = est026::ConsultaAlmoxarifados(database(e), f, [e] { return agora(e); });
    ASSERT_EQ(t.posicoes, 1u);
    // The current stock is the position of a day far ahead: every box that
    // went out did so before it.
    Filtro plain;
    plain.bloqueadas = false;
    const PorCamara camaras = somasPorCamara(e, plain, hoje() + 36500);
    ASSERT_FALSE(camaras.empty());
    std::size_t linhas = 0;
    for (const est026::AlmoxarifadoTotais& a : t.almoxarifados)
        for (const est026::CamaraTotais& c : a.camaras) {
            ++linhas;
            const auto it = camaras.find({a.codigo, c.semCamara ? -1 : c.codigo});
            ASSERT_NE(it, camaras.end()) << a.texto() << " / " << c.texto();
            expectValores(c.posicoes.at(0), it->second, a.texto() + " / " + c.texto());
        }
    EXPECT_EQ(linhas, camaras.size());
    EXPECT_EQ(linhas, t.camaras());
    EXPECT_TRUE(std::any_of(t.almoxarifados.begin(), t.almoxarifados.end(), [](const auto& a) {
        return std::any_of(a.camaras.begin(), a.camaras.end(), [](const auto& c) { return c.semCamara; });
    })) << "boxes without a chamber on a row of their own";

    db::Query q(database(e));
    q.setSql(QLinhaSql());
    est026::QLinhaParametros(q, f, [e] { return agora(e); });
    q.beforeOpen = [&f](db::Query& d) { est026::QLinhaSecoesDoFiltro(d, f); };
    q.open();
    expectValores(t.total.at(0), est026::LePosicao(q).total, "the warehouses' grand total is the report's");
}

// est026-report --compare-date with --by-warehouse: its JSON summary, its
// PDF and its workbook (the sheets "Comparação" and "Almoxarifados",
// recalculated by LibreOffice) against the plain sums at both dates.
TEST_P(ComparisonOnEngine, ToolPrintsAndWritesWhatPlainSumsGive)
{
    const Engine e = GetParam();
    const QString tag = QString::fromStdString(engineName(e));
    const QString pdf = outPath("cmp-" + tag + ".pdf"), book = outPath("cmp-" + tag + ".xlsx");
    const double d1 = primeiraData(), d2 = segundaData();
    const ToolRun r = tool(e,
                           {"--pdf", pdf, "--workbook", book, "--warehouse", "0", "--base-date",
                            QString::fromStdString(db::formatIsoDate(d1)), "--compare-date",
                            QString::fromStdString(db::formatIsoDate(d2)), "--by-warehouse", "--summary", "json"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const Filtro f;
    const est026::Valores t1 = total(somasPorProduto(e, f, d1)), t2 = total(somasPorProduto(e, f, d2));
    const QJsonObject s = QJsonDocument::fromJson(r.out.toUtf8()).object();
    const QJsonArray posicoes = s.value("positions").toArray();
    ASSERT_EQ(posicoes.size(), 2) << r.out.toStdString();
    const est026::Valores totais[] = {t1, t2};
    const double datas[] = {d1, d2};
    for (int i = 0; i < 2; ++i) {
        const QJsonObject p = posicoes[i].toObject();
        EXPECT_EQ(p.value("date").toString().toStdString(), db::formatIsoDate(datas[i]));
        expectValores({p.value("boxes").toDouble(), p.value("weight").toDouble(), p.value("value").toDouble()},
                      totais[i], "the summary's position " + std::to_string(i + 1));
    }
    // The top level holds the base date's totals, as a base-date run's.
    EXPECT_EQ(s.value("boxes").toDouble(), t1.caixas);
    const QJsonObject found = checkWorkbook(book, pdf, expected(e, f, d1, d2));
    EXPECT_EQ(found.value("products").toInt(-1), s.value("detail_lines").toInt(-2));
    EXPECT_GT(found.value("chambers").toInt(-1), 0);
    EXPECT_EQ(found.value("series").toInt(-1), 2);
}

INSTANTIATE_TEST_SUITE_P(Engines, ComparisonOnEngine, ::testing::Values(Engine::SQLite, Engine::PostgreSQL),
                         nomeDoMotor);

} // namespace
