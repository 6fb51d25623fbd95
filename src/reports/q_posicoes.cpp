/*
 * Generates a stock position on the server for a date, reads it back through the report statement
 * and compares two such positions. ConsultaComparacao handles the base date and then the
 * comparison date inside one reading that LeituraConsistente may repeat. For each date the order
 * is generate, open, read, close, because the next generation replaces the rows just read. The
 * noBanco callback wraps the generating, opening and warehouse steps.
 */
#include "reports/q_posicoes.h"

#include "db/db.h"
#include "reports/q_almoxarifado_sql.h"
#include "reports/q_linha_preparo.h"
#include "ui/language.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace est026 {

void GeraEstoqueDataBase(const std::string& database, int32_t almoxarifado, db::DateTime data, const NoBanco& noBanco)
{
    db::Query q(database);
    q.setSql({"begin", "norva_pcp.pkg_lote_entrada_dtbase.gerar_estoque_data_base(:p_codigo_almoxaifado,",
              ":p_data_base);", "end;"});
    q.paramByName("p_codigo_almoxaifado").setAsInteger(almoxarifado);
    q.paramByName("p_data_base").setAsDateTime(data);
    noBanco(passo::DataBase, [&q] { q.execSql(); });
}

bool MesmosTotais(const Valores& a, const Valores& b)
{
    // The tolerance grows with x and has a small fixed part: about 0.001 for a weight of 1,000,000
    // and about 0.000001 near zero.
    auto perto = [](double x, double y) { return std::abs(x - y) <= 1e-9 * std::max(1.0, std::abs(x)) + 1e-6; };
    return a.caixas == b.caixas && perto(a.peso, b.peso) && perto(a.valor, b.valor);
}

void LeituraConsistente(const std::function<db::DateTime()>& agora, const std::function<bool()>& leitura)
{
    constexpr int kTentativas = 3;
    for (int tentativa = 1;; ++tentativa) {
        // The day is taken before the reads and compared after them, so a run that crosses
        // midnight is repeated even when its sums agree.
        const double dia = std::floor(agora());
        const bool confere = leitura();
        if (confere && std::floor(agora()) == dia) return;
        if (tentativa == kTentativas)
            throw std::runtime_error(
                ui::Translations{"O estoque foi alterado durante a emissão do relatório. Por favor, emita-o novamente.",
                                 "El stock fue modificado durante la emisión del informe. Por favor, emítalo "
                                 "nuevamente.",
                                 "The stock changed while the report was being made. Please run it again."}
                    .forLanguage(ui::activeLanguage()));
    }
}

LeituraComparacao ConsultaComparacao(db::Query& q, const EstoqueFiltro& filtro,
                                     const std::function<db::DateTime()>& agora, const NoBanco& noBanco)
{
    if (!filtro.dataBase || !filtro.dataComparacao)
        throw std::logic_error("a comparison needs the base date and the comparison date");
    const db::DateTime datas[] = {*filtro.dataBase, *filtro.dataComparacao};
    Posicao posicoes[2];
    std::vector<TotaisAlmoxarifado> totais;
    LeituraConsistente(agora, [&] {
        bool confere = true;
        // A repeated run starts from an empty list, or the totals of the rejected attempt would be
        // joined with the new ones.
        totais.clear();
        for (int i = 0; i < 2; ++i) {
            EstoqueFiltro f = filtro;
            f.dataBase = datas[i];
            GeraEstoqueDataBase(q.databaseName(), filtro.almoxarifado, datas[i], noBanco);
            q.close();
            QLinhaParametros(q, f, agora);
            noBanco(passo::Estoque, [&q] { q.open(); });
            posicoes[i] = LePosicao(q);
            q.close();
            if (!filtro.totaisAlmoxarifado) continue;
            noBanco(passo::Almoxarifados, [&] { totais.push_back(ConsultaAlmoxarifados(q.databaseName(), f, agora)); });
            // Disagreement at the first date does not end the loop: the second date is still read,
            // and the false result then repeats both.
            confere = confere && MesmosTotais(totais.back().total.front(), posicoes[i].total);
        }
        return confere;
    });
    LeituraComparacao r;
    r.comparacao = ComparaPosicoes(posicoes[0], datas[0], posicoes[1], datas[1]);
    if (filtro.totaisAlmoxarifado) r.almoxarifados = JuntaPosicoes(totais);
    return r;
}

} // namespace est026
