/*
 * Turns the stock report into a workbook: it gathers the page's titles, label texts and column
 * layout into a sheet description, which planilha::escreveFolha then writes together with the
 * statement's rows. GravaPlanilha takes an open statement the whole way to the destination file,
 * and MontaPlanilha does the middle part for a caller with a workbook of its own. Both take the
 * footer texts ready made, so RodapeDasLinhas has to run first when company and user are to come
 * from the rows.
 */
#include "reports/EstoquePlanilha.h"

#include "data/QueryRows.h"
#include "print/PlanilhaRelatorio.h"
#include "reports/ColunasEstoque.h"
#include "sheet/sheet.h"

namespace estoque {

namespace {

std::string simNao(bool v) { return v ? "Sim" : "Não"; }

} // namespace

planilha::Folha FolhaEstoque(const est026::CabecalhoEstoque& c, bool analitico, const RodapeEstoque& r)
{
    planilha::Folha f;
    f.nome = "Estoque";
    f.titulo = c.titulo;
    f.codigo = "EST026";
    f.rodape = "EST026 - Estoque Físico Valorizado";
    // The page's labels with their values, the left and the right side.
    f.ecosEsquerda = {"Empresa: " + r.empresa,
                      "Linha: " + c.linha,
                      "Câmara: " + c.camara,
                      "Contrato: " + c.contrato,
                      "Tipo Conservação: " + c.conservacao,
                      "Produto: " + c.produto};
    // The list is shown as pushed, so an optional entry keeps its place between the fixed ones; a
    // hidden one leaves no blank entry behind.
    if (c.periodoVisivel) f.ecosEsquerda.push_back("Período: " + c.periodo);
    f.ecosEsquerda.push_back("Almoxarifado " + c.almoxarifado);
    f.ecosEsquerda.push_back("Dias Estoque " + c.dias);
    if (c.estoqueEmVisivel) f.ecosDireita.push_back("Estoque em: " + r.emissao);
    if (c.dataBaseVisivel) f.ecosDireita.push_back("Data Base: " + c.dataBase);
    if (c.dataComparacaoVisivel) f.ecosDireita.push_back("Comparar com: " + c.dataComparacao);
    if (c.mixVisivel) f.ecosDireita.push_back("Mix de Produto: " + c.mix);
    f.ecosDireita.push_back("SIF: " + c.sif);
    f.ecosDireita.push_back("Espécie Movimento: " + c.especieMovimento);
    f.ecosDireita.push_back("Listar Somente Caixas em Câmaras Disponíveis para Venda: " +
                            simNao(c.somenteDisponivelVenda));
    f.ecosDireita.push_back("Listar Caixas com produção \"Bloqueada\": " + simNao(c.producaoBloqueada));
    f.ecosDireita.push_back("Usuário: " + r.usuario);
    f.ecosDireita.push_back("Emissão " + r.emissao);

    f.colunas = ColunasEstoque(analitico);
    // Key and heading are separate columns of the row set; both names must match the statement's.
    f.campoGrupo = "SEQUENCIAL_LINHA";
    f.campoTituloGrupo = "DESCRICAO_LINHA";
    return f;
}

RodapeEstoque RodapeDasLinhas(const data::QueryRows& linhas, double emissao)
{
    RodapeEstoque r;
    if (linhas.rowCount() > 0) {
        const int empresa = linhas.columnIndex("P_EMPRESA");
        const int usuario = linhas.columnIndex("USUARIO");
        // Row 0 speaks for the whole run; a column the statement lacks leaves its text empty
        // instead of failing.
        if (empresa >= 0) r.empresa = linhas.displayText(0, empresa);
        if (usuario >= 0) r.usuario = linhas.displayText(0, usuario);
    }
    // Set outside the row test, so a report without rows still carries its time.
    r.emissao = data::dateText(emissao, "dd/mm/yyyy hh:nn");
    return r;
}

void MontaPlanilha(sheet::Workbook& livro, const data::QueryRows& linhas, const est026::CabecalhoEstoque& cabecalho,
                   bool analitico, const RodapeEstoque& rodape)
{
    planilha::escreveFolha(livro, livro.sheet(0), FolhaEstoque(cabecalho, analitico, rodape), linhas);
}

void GravaPlanilha(db::Query& linhas, const est026::CabecalhoEstoque& cabecalho, bool analitico,
                   const RodapeEstoque& rodape, text::AtomicFile& destino)
{
    sheet::Workbook livro;
    const data::QueryRows rows(&linhas);
    MontaPlanilha(livro, rows, cabecalho, analitico, rodape);
    // There is no commit here: putting the finished file in place is left to the owner of destino.
    livro.saveTo(destino);
}

} // namespace estoque
