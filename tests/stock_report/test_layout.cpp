// The printed stock report: element positions read back from the PDF's word
// boxes, header texts, blank-when-zero cells, every page's header and
// footer, and line and grand sums against plain SQL on the same file.
#include "fixture.h"

#include "db/db.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cmath>

using namespace srtest;

namespace {

constexpr double kMargin = 6.35;
constexpr double kTolerance = 0.5;   // mm

CabecalhoEstoque semFiltro()
{
    CabecalhoEstoque c;
    c.titulo = "Estoque Físico Valorizado Sintético";
    c.linha = "0 - <Todas>";
    c.camara = "0 - <Todas>";
    c.contrato = "0 - <Todos>";
    c.conservacao = "0 - <Todos>";
    c.produto = "0 - <Todos>";
    c.almoxarifado = "1 - ALMOXARIFADO CENTRAL";
    c.dias = "0 à 9999";
    c.sif = "<Todos>";
    c.especieMovimento = "<Todos>";
    c.mixVisivel = false;
    c.dataBaseVisivel = false;
    c.periodoVisivel = false;
    c.estoqueEmVisivel = true;
    return c;
}

// Every filter on, so that every header element prints.
CabecalhoEstoque todos()
{
    CabecalhoEstoque c = semFiltro();
    c.mix = "3 - MIX CHURRASCO";
    c.mixVisivel = true;
    c.dataBase = "14/12/2026 18:00:00";
    c.dataBaseVisivel = true;
    c.periodo = "01/11/2026 a 30/11/2026";
    c.periodoVisivel = true;
    c.sif = "1234";
    c.especieMovimento = "PRD";
    return c;
}

// Where a text must start (left-aligned) or end (right-aligned), mm from
// the band's top left corner.
struct Posicao {
    const char* texto;
    double left, top, width;
    bool direita;
};

} // namespace

TEST(StockReportLayout, HeaderElementsWhereTheLayoutPutsThem)
{
    db::Query q;
    abre(q, {});
    const QString pdf = imprime(q, todos(), "posicoes.pdf");
    const auto words = pdfWords(pdf, 1);
    ASSERT_FALSE(words.empty());

    const Posicao tabela[] = {
        {"Estoque Físico Valorizado Sintético", 59.8, 13.0, 136.0, true},
        {"Empresa:", 12.4, 21.4, 12.2, true},
        {"Estoque em:", 153.2, 21.4, 15.9, true},
        {"Linha:", 16.9, 25.1, 7.7, true},
        {"0 - <Todas>", 25.4, 25.1, 87.3, false},
        {"Câmara:", 13.8, 28.8, 10.8, true},
        {"Mix de Produto:", 100.8, 28.8, 19.8, true},
        {"3 - MIX CHURRASCO", 121.7, 28.8, 63.0, false},
        {"Contrato:", 13.0, 32.5, 11.6, true},
        {"0 - <Todos>", 25.4, 32.5, 80.4, false},
        {"Data Base:", 107.2, 32.5, 14.0, true},
        {"14/12/2026 18:00:00", 122.0, 32.5, 63.0, false},
        {"Tipo Conservação:", 0.8, 36.2, 23.7, true},
        {"SIF:", 115.9, 36.2, 5.3, true},
        {"1234", 122.0, 36.2, 72.8, false},
        {"Produto:", 13.8, 40.0, 10.6, true},
        {"Espécie Movimento:", 95.6, 41.3, 25.6, true},
        {"PRD", 122.0, 41.3, 72.8, false},
        {"Período:", 13.8, 43.7, 10.7, true},
        {"01/11/2026 a 30/11/2026", 25.4, 43.7, 63.0, false},
        {"Listar Somente Caixas em Câmaras Disponíveis para Venda", 118.3, 45.8, 76.2, false},
        {"Almoxarifado", 5.8, 47.4, 18.5, true},
        {"1 - ALMOXARIFADO CENTRAL", 25.4, 47.4, 63.0, false},
        {"Listar Caixas com produção \"Bloqueada\"", 118.3, 49.7, 51.5, false},
        {"Dias Estoque", 7.7, 51.4, 16.7, true},
        {"0 à 9999", 25.4, 51.4, 10.6, false},
        {"EST026", 184.5, 52.5, 12.2, false},
        {"Produto Descrição", 1.6, 57.5, 26.2, false},
        {"Caixas", 127.9, 57.4, 9.5, true},
        {"Peso", 148.4, 57.4, 7.4, false},
        {"Valor Unit.", 158.7, 57.4, 14.8, true},
        {"Valor Total", 174.9, 57.4, 21.5, true},
    };
    for (const Posicao& p : tabela) {
        SCOPED_TRACE(p.texto);
        const auto found = find(words, QString::fromUtf8(p.texto), kMargin + p.top);
        ASSERT_FALSE(found.empty());
        if (p.direita)
            EXPECT_NEAR(found.back().xMax, kMargin + p.left + p.width, kTolerance);
        else
            EXPECT_NEAR(found.front().xMin, kMargin + p.left, kTolerance);
        EXPECT_NEAR(found.front().yMin, kMargin + p.top, kTolerance);
    }
}
