/*
 * Works out the stock report's header from the run's filter and the panel's captions. It fills a
 * fresh struct and returns it, touching no shared state. Flags come from the filter, while most
 * texts are copied even when their flag hides them.
 */
#include "reports/CabecalhoEstoque.h"

#include <utility>

namespace est026 {

CabecalhoEstoque MontaCabecalho(const EstoqueFiltro& f, const LegendasPainel& p, std::shared_ptr<const QImage> logo)
{
    CabecalhoEstoque c;
    // 1. Logo.
    c.logo = std::move(logo);
    // 2. Filter echoes.
    auto echo = [](const LegendasPainel::Campo& campo) { return campo.codigo + " - " + campo.nome; };
    // Code "12" and name "Norte" give "12 - Norte", replacing the default.
    c.camara = echo(p.camara);
    c.contrato = echo(p.contrato);
    c.conservacao = echo(p.conservacao);
    c.produto = echo(p.produto);
    c.linha = echo(p.linha);
    c.almoxarifado = echo(p.almoxarifado);
    // 3. Days.
    c.dias = p.diasInicial + " à " + p.diasFinal;
    // 4. Memos.
    c.sif = f.cabecalhoSIF;
    c.especieMovimento = f.cabecalhoEspecieMovimento;
    // 5. Mix.
    c.mixVisivel = f.filtraMixProduto;
    c.mix = f.cabecalhoMixProduto;
    // 6. Base date.
    c.dataBaseVisivel = f.usaDataBase;
    c.dataBase = p.dataBase;
    // The second date shows only beside a base date; comparaData alone is not enough.
    c.dataComparacaoVisivel = f.usaDataBase && f.comparaData;
    c.dataComparacao = p.dataComparacao;
    // 7. Check marks.
    c.somenteDisponivelVenda = f.somenteDisponivelVenda;
    c.producaoBloqueada = f.producaoBloqueada;
    // 8. Period, or the stock's print time.
    if (f.periodo) {
        c.periodoVisivel = true;
        c.periodo = p.periodoInicial + " a " + p.periodoFinal;
        c.estoqueEmVisivel = false;
    } else {
        c.periodoVisivel = false;
        // Provisional: without a period but with a base date, step 9 turns this off again, so it
        // must stay after this step.
        c.estoqueEmVisivel = true;
    }
    // 9. A base-date stock is not "now".
    if (f.usaDataBase) c.estoqueEmVisivel = false;
    // 10. Title.
    c.titulo =
        f.opcao == 0 ? "Estoque Físico Valorizado Sintético" : "Estoque Físico Valorizado Analítico (por Fornecedor)";
    return c;
}

} // namespace est026
