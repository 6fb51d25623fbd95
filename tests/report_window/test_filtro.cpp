// The report's filter as the statement and the page header read it: the
// statement's sections and parameters prepared from a filter alone, the
// header's texts worked out from a filter and the panel's captions, and a
// window whose statement keeps to the filter of its run.
#include "fixture.h"

#include "db/db.h"
#include "report/report.h"
#include "reports/CabecalhoEstoque.h"
#include "reports/q_linha_preparo.h"
#include "reports/q_linha_sql.h"
#include "ui/messages.h"

#include <QLineEdit>

#include <gtest/gtest.h>

#include <string>

namespace {

bool ligada(const db::Query& q, const std::string& secao)
{
    return q.sqlText().find("/*" + secao + "(I)*/") != std::string::npos;
}

} // namespace

TEST(Filtro, SectionsAndParametersComeFromTheFilter)
{
    auto w = rwtest::shownWindow(); // the demo database and the module
    db::Query q("Data_Base");
    q.setSql(QLinhaSql());
    est026::EstoqueFiltro f;
    f.empresa = 1;
    f.camara = -1;
    f.contrato = 7;
    f.conservacao = 2;
    f.almoxarifado = 3;
    f.produto = 1001;
    f.sequencialLinha = 12;
    f.linha = 4;
    f.periodo = true;
    f.periodoInicial = db::makeDate(2026, 10, 1);
    f.periodoFinal = db::makeDate(2026, 11, 30);
    f.somenteDisponivelVenda = true;
    f.filtraSIF = true;
    f.filtraMixProduto = true;
    f.opcao = 1;
    int perguntas = 0;
    const db::DateTime agora = db::makeDateTime(2026, 12, 15, 10, 30, 0);
    est026::QLinhaParametros(q, f, [&] {
        ++perguntas;
        return agora;
    });
    est026::QLinhaSecoesDoFiltro(q, f);

    EXPECT_EQ(perguntas, 1); // no base date: the server's time, asked once
    EXPECT_DOUBLE_EQ(q.paramByName("DATA_BASE").value().toDouble(), agora);
    EXPECT_DOUBLE_EQ(q.paramByName("P_CODIGO_PRODUTO").value().toDouble(), 1001);
    EXPECT_DOUBLE_EQ(q.paramByName("P_LINHA").value().toDouble(), 12); // the sequence number, not the code
    EXPECT_DOUBLE_EQ(q.paramByName("P_CAMARA").value().toDouble(), -1);
    EXPECT_DOUBLE_EQ(q.paramByName("P_ALMOXARIFADO").value().toDouble(), 3);
    EXPECT_DOUBLE_EQ(q.paramByName("P_ID_TIPO_CONSERVACAO").value().toDouble(), 2);
    EXPECT_DOUBLE_EQ(q.paramByName("FILTRA_SIF").value().toDouble(), 1);
    EXPECT_DOUBLE_EQ(q.paramByName("P_DATA_FINAL").value().toDouble(), db::makeDateTime(2026, 11, 30, 23, 59, 59));
    EXPECT_DOUBLE_EQ(q.paramByName("litar_fornecedor").value().toDouble(), 1);
    for (const char* on :
         {"P_CODIGO_EMPRESA", "P_LINHA", "P_CONTRATO", "P_SEM_CAMARA", "P_DATA", "P_MIX_PRODUTO", "P_CANCELADO",
          "P_EXPEDIDO", "P_ALMOXARIFADO", "P_ID_TIPO_CONSERVACAO", "P_DISPONIVEL_VENDA", "P_BLOQUEADO"})
        EXPECT_TRUE(ligada(q, on)) << on;
    for (const char* off : {"SEM_CONTRATO", "P_CAMARA", "P_ESPECIE_MOVIMENTO", "P_DATA_BASE"})
        EXPECT_FALSE(ligada(q, off)) << off;

    // A base date: the stock at that date, blocked production listed, and
    // the server's time not asked.
    f.usaDataBase = true;
    f.dataBase = db::makeDateTime(2026, 12, 1, 18, 0, 0);
    f.producaoBloqueada = true;
    f.camara = 5;
    f.contrato = -1;
    perguntas = 0;
    est026::QLinhaParametros(q, f, [&] {
        ++perguntas;
        return agora;
    });
    est026::QLinhaSecoesDoFiltro(q, f);
    EXPECT_EQ(perguntas, 0);
    EXPECT_DOUBLE_EQ(q.paramByName("DATA_BASE").value().toDouble(), *f.dataBase);
    for (const char* on : {"P_DATA_BASE", "P_CAMARA", "SEM_CONTRATO"}) EXPECT_TRUE(ligada(q, on)) << on;
    for (const char* off : {"P_CANCELADO", "P_EXPEDIDO", "P_BLOQUEADO", "P_SEM_CAMARA", "P_CONTRATO"})
        EXPECT_FALSE(ligada(q, off)) << off;
}

TEST(Filtro, HeaderFromTheFilterAndTheCaptions)
{
    est026::EstoqueFiltro f;
    f.cabecalhoSIF = "226, 3250";
    f.filtraMixProduto = true;
    f.cabecalhoMixProduto = "1 - Churrasco";
    f.periodo = true;
    f.opcao = 1;
    est026::LegendasPainel p;
    p.camara = {"-1", "<Sem Câmara>"};
    p.produto = {"007", "Picanha"}; // the code as typed
    p.diasInicial = "0";
    p.diasFinal = "30";
    p.periodoInicial = "01/10/2026";
    p.periodoFinal = "30/11/2026";
    p.dataBase = "01/12/2026";
    est026::CabecalhoEstoque c = est026::MontaCabecalho(f, p, nullptr);
    EXPECT_FALSE(c.logo);
    EXPECT_EQ(c.camara, "-1 - <Sem Câmara>");
    EXPECT_EQ(c.produto, "007 - Picanha");
    EXPECT_EQ(c.linha, " - ");
    EXPECT_EQ(c.dias, "0 à 30");
    EXPECT_EQ(c.sif, "226, 3250");
    EXPECT_TRUE(c.mixVisivel);
    EXPECT_EQ(c.mix, "1 - Churrasco");
    EXPECT_TRUE(c.periodoVisivel);
    EXPECT_EQ(c.periodo, "01/10/2026 a 30/11/2026");
    EXPECT_FALSE(c.estoqueEmVisivel);
    EXPECT_FALSE(c.dataBaseVisivel);
    EXPECT_EQ(c.dataBase, "01/12/2026"); // the field's text, shown only with its label
    EXPECT_EQ(c.titulo, "Estoque Físico Valorizado Analítico (por Fornecedor)");

    f.periodo = false;
    f.usaDataBase = true;
    f.opcao = 0;
    c = est026::MontaCabecalho(f, p, nullptr);
    EXPECT_FALSE(c.periodoVisivel);
    EXPECT_FALSE(c.estoqueEmVisivel);
    EXPECT_TRUE(c.dataBaseVisivel);
    EXPECT_EQ(c.titulo, "Estoque Físico Valorizado Sintético");
    f.usaDataBase = false;
    EXPECT_TRUE(est026::MontaCabecalho(f, p, nullptr).estoqueEmVisivel);
}

TEST(Filtro, ReopeningTheStatementKeepsTheRunsFilter)
{
    ui::MessageScript script;
    auto w = rwtest::shownWindow();
    rwtest::Sent sent;
    rwtest::recordOpens(*w, sent);
    w->MostraPrevia = [](report::Report&) {};
    rwtest::typeAndLeave(w->edCamara, "-1");
    w->B_Visualiza->click();
    ASSERT_EQ(sent.opens, 1);
    EXPECT_TRUE(sent.sectionOn("P_SEM_CAMARA"));
    EXPECT_EQ(w->filtro.camara, -1);
    // The panel changes after the run: the statement reopened (as a
    // refresh does) still lists the run's boxes.
    rwtest::typeAndLeave(w->edCamara, "0");
    rwtest::typeAndLeave(w->edContrato, "-1");
    w->Q_Linha->close();
    w->Q_Linha->open();
    ASSERT_EQ(sent.opens, 2);
    EXPECT_TRUE(sent.sectionOn("P_SEM_CAMARA"));
    EXPECT_FALSE(sent.sectionOn("SEM_CONTRATO"));
    // The next run reads the panel again.
    w->B_Visualiza->click();
    ASSERT_EQ(sent.opens, 3);
    EXPECT_FALSE(sent.sectionOn("P_SEM_CAMARA"));
    EXPECT_TRUE(sent.sectionOn("SEM_CONTRATO"));
    EXPECT_TRUE(script.shown().empty());
}
