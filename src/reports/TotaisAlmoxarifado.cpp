/*
 * Totals stock by warehouse and chamber, for one position or several side by side.
 * LeTotaisAlmoxarifado turns query rows into a single position and passes it through
 * JuntaPosicoes, which does the ordering, merging and summing for both uses. Warehouse and grand
 * totals are therefore computed in one place, from the chamber values.
 */
#include "reports/TotaisAlmoxarifado.h"

#include "db/db.h"
#include "text/numbers.h"

#include <algorithm>
#include <map>
#include <utility>

namespace est026 {

std::string CamaraTotais::texto() const
{
    // The flag decides, not the code: a chamber whose code is 0 still prints its code and
    // description.
    return semCamara ? "<Sem Câmara>" : text::decimalText(codigo) + " - " + descricao;
}

std::string AlmoxarifadoTotais::texto() const { return text::decimalText(codigo) + " - " + nome; }

std::size_t TotaisAlmoxarifado::camaras() const
{
    std::size_t n = 0;
    // Counts rows, not distinct codes: the entry without a chamber counts as one, and a code found
    // in two warehouses counts twice.
    for (const AlmoxarifadoTotais& a : almoxarifados) n += a.camaras.size();
    return n;
}

TotaisAlmoxarifado LeTotaisAlmoxarifado(db::Query& q)
{
    std::vector<TotaisAlmoxarifado> uma(1);
    TotaisAlmoxarifado& t = uma.front();
    db::Field& fAlmoxarifado = q.fieldByName("CODIGO_ALMOXARIFADO");
    db::Field& fNome = q.fieldByName("NOME_ALMOXARIFADO");
    db::Field& fCamara = q.fieldByName("CODIGO_CAMARA");
    db::Field& fDescricao = q.fieldByName("DESCRICAO_CAMARA");
    db::Field& fCaixas = q.fieldByName("CAIXAS");
    db::Field& fPeso = q.fieldByName("PESO");
    db::Field& fValor = q.fieldByName("VALOR_TOTAL");
    for (q.first(); !q.eof(); q.next()) {
        const double almoxarifado = fAlmoxarifado.asFloat();
        // Compares with the last warehouse only. Should a code come back later in the rows, it
        // makes a second entry here, which JuntaPosicoes merges by code. The zero total is a
        // placeholder that JuntaPosicoes does not read.
        if (t.almoxarifados.empty() || t.almoxarifados.back().codigo != almoxarifado)
            t.almoxarifados.push_back({almoxarifado, fNome.asString(), {}, {Valores{}}});
        AlmoxarifadoTotais& a = t.almoxarifados.back();
        CamaraTotais c;
        c.semCamara = fCamara.isNull();
        c.codigo = fCamara.asFloat();
        c.descricao = fDescricao.asString();
        c.posicoes = {Valores{fCaixas.asFloat(), fPeso.asFloat(), fValor.asFloat()}};
        a.camaras.push_back(std::move(c));
    }
    // In order whatever the engine's place for the rows without a chamber.
    return JuntaPosicoes(uma);
}

TotaisAlmoxarifado JuntaPosicoes(const std::vector<TotaisAlmoxarifado>& posicoes)
{
    const std::size_t n = posicoes.size();
    // By warehouse code, then chamber (those with a code first, by code).
    using ChaveCamara = std::pair<bool, double>;
    // The maps give the final order. In the chamber key false sorts before true, so {false, 101}
    // and {false, 205} come before {true, 0}, the boxes without a chamber.
    struct Almoxarifado {
        std::string nome;
        std::map<ChaveCamara, CamaraTotais> camaras;
    };
    std::map<double, Almoxarifado> junto;
    for (std::size_t p = 0; p < n; ++p)
        for (const AlmoxarifadoTotais& a : posicoes[p].almoxarifados) {
            Almoxarifado& j = junto[a.codigo];
            // The name of the last position holding the warehouse wins, while a chamber keeps the
            // description of the first one it was found in.
            j.nome = a.nome;
            for (const CamaraTotais& c : a.camaras) {
                auto [it, nova] = j.camaras.try_emplace({c.semCamara, c.semCamara ? 0 : c.codigo}, c);
                // The new entry is a copy of c, with its values included. They are replaced by n
                // zeros before the sum below; otherwise the first values would count twice and the
                // vector would be too short for later positions. A chamber with 10 boxes only in
                // the second of two positions ends as 0 and 10.
                if (nova) it->second.posicoes.assign(n, Valores{});
                for (const Valores& v : c.posicoes) it->second.posicoes[p] += v;
            }
        }
    TotaisAlmoxarifado t;
    t.posicoes = n;
    t.total.assign(n, Valores{});
    for (auto& [codigo, j] : junto) {
        AlmoxarifadoTotais a{codigo, j.nome, {}, std::vector<Valores>(n)};
        for (auto& [chave, c] : j.camaras) {
            for (std::size_t p = 0; p < n; ++p) {
                a.total[p] += c.posicoes[p];
                t.total[p] += c.posicoes[p];
            }
            // The chamber is moved only after its values have been added to both totals, since the
            // move empties it.
            a.camaras.push_back(std::move(c));
        }
        t.almoxarifados.push_back(std::move(a));
    }
    return t;
}

} // namespace est026
