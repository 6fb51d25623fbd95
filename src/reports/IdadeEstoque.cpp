/*
 * Splits stock into bands of days: it reads and names the band limits, and it folds the ageing
 * statement's rows into a tree of lines and products with totals at each level. The same list of
 * limits has to go to the statement, LeIdadeEstoque and RotulosFaixas, because a band is known
 * only by its position. LeIdadeEstoque relies on the row order, since it compares a row only with
 * the line and product opened last.
 */
#include "reports/IdadeEstoque.h"

#include "db/db.h"
#include "text/numbers.h"
#include "ui/language.h"

#include <cmath>
#include <iterator>
#include <stdexcept>

namespace est026 {

std::vector<int> FaixasIdadePadrao() { return {30, 60, 90, 180, 365}; }

std::optional<std::vector<int>> LeFaixasIdade(const std::string& texto, std::string& erro)
{
    // Small enough that the cast to int further down loses nothing.
    constexpr std::int64_t kMaior = 99999;
    std::vector<int> limites;
    std::size_t inicio = 0;
    // One turn for each piece between commas: "30, 60" gives "30" and then "60" without its blank.
    // An empty text or a trailing comma still yields a piece, an empty one, which goes through the
    // same number check.
    for (;;) {
        const std::size_t virgula = texto.find(',', inicio);
        const std::string item =
            texto.substr(inicio, virgula == std::string::npos ? std::string::npos : virgula - inicio);
        std::size_t a = item.find_first_not_of(' '), b = item.find_last_not_of(' ');
        // A piece of blanks only has no first character to cut from; substr would throw at npos.
        const std::string limpo = a == std::string::npos ? std::string() : item.substr(a, b - a + 1);
        std::int64_t v = 0;
        if (text::readWholeNumber(limpo, 0, kMaior, v) != text::WholeNumber::Read) {
            erro = "not a whole number of days from 0 to 99999: \"" + limpo + "\"";
            return std::nullopt;
        }
        // Equal limits are refused as well: "30,30" would leave the second band without a day.
        if (!limites.empty() && v <= limites.back()) {
            erro = "the limits must increase: " + std::to_string(v) + " after " + std::to_string(limites.back());
            return std::nullopt;
        }
        limites.push_back(static_cast<int>(v));
        if (virgula == std::string::npos) break;
        inicio = virgula + 1;
    }
    return limites;
}

std::vector<std::string> RotulosFaixas(const std::vector<int>& limites, int idioma)
{
    const ui::Translations a{" a ", " a ", " to "};
    const ui::Translations acima{"acima de ", "más de ", "over "};
    const std::string& ate = a.forLanguage(idioma);
    std::vector<std::string> r;
    int de = 0;
    for (int l : limites) {
        // With limits 0 and 30 the first label is "0", as the band is a single day; de then
        // becomes 1 and the next label is "1 a 30".
        r.push_back(l == de ? std::to_string(l) : std::to_string(de) + ate + std::to_string(l));
        de = l + 1;
    }
    // Without limits there is one band for everything, and back() must not be called on the empty
    // list.
    if (limites.empty())
        r.push_back(ui::Translations{"todas", "todas", "all"}.forLanguage(idioma));
    else
        r.push_back(acima.forLanguage(idioma) + std::to_string(limites.back()));
    return r;
}

std::uint32_t CorFaixa(std::size_t faixa)
{
    static const std::uint32_t kCores[] = {0x4472C4, 0xED7D31, 0xA5A5A5, 0xFFC000, 0x5B9BD5,
                                           0x70AD47, 0x264478, 0x9E480E, 0x636363, 0x997300};
    return kCores[faixa % std::size(kCores)];
}

std::size_t IdadeEstoque::produtos() const
{
    std::size_t n = 0;
    for (const IdadeLinha& l : linhas) n += l.produtos.size();
    return n;
}

IdadeEstoque LeIdadeEstoque(db::Query& q, const std::vector<int>& limites)
{
    IdadeEstoque r;
    r.limites = limites;
    // One band more than limits: 30, 60, 90, 180, 365 make six. Each faixas vector below gets this
    // size, so one index serves them all.
    const std::size_t nFaixas = limites.size() + 1;
    r.faixas.assign(nFaixas, {});
    db::Field& fLinha = q.fieldByName("SEQUENCIAL_LINHA");
    db::Field& fCodigoLinha = q.fieldByName("CODIGO_LINHA");
    db::Field& fDescricaoLinha = q.fieldByName("DESCRICAO_LINHA");
    db::Field& fProduto = q.fieldByName("SEQUENCIAL_PRODUTO");
    db::Field& fCodigo = q.fieldByName("CODIGO_PRODUTO");
    db::Field& fDescricao = q.fieldByName("DESCRICAO_PRODUTO");
    db::Field& fFaixa = q.fieldByName("FAIXA");
    db::Field& fCaixas = q.fieldByName("CAIXAS");
    db::Field& fPeso = q.fieldByName("PESO");
    db::Field& fValor = q.fieldByName("VALOR_TOTAL");
    db::Field& fEmpresa = q.fieldByName("P_EMPRESA");
    db::Field& fUsuario = q.fieldByName("USUARIO");
    bool primeira = true;
    for (q.first(); !q.eof(); q.next()) {
        if (primeira) {
            r.empresa = fEmpresa.asString();
            r.usuario = fUsuario.asString();
            primeira = false;
        }
        const double linha = fLinha.asFloat();
        // Only the last line is compared, so the rows of a line must arrive together; a line that
        // came back later would be opened a second time.
        if (r.linhas.empty() || r.linhas.back().sequencial != linha) {
            IdadeLinha l;
            l.sequencial = linha;
            l.codigo = fCodigoLinha.asString();
            l.descricao = fDescricaoLinha.asString();
            l.faixas.assign(nFaixas, {});
            r.linhas.push_back(std::move(l));
        }
        // Taken after the push_back, which may move the elements and leave an earlier reference
        // dangling.
        IdadeLinha& l = r.linhas.back();
        // Rows of one product follow each other (the statement's order), one a band.
        const double produto = fProduto.asFloat();
        const std::string descricao = fDescricao.asString();
        // The description is part of the key: the same product number under another description
        // becomes a product row of its own.
        if (l.produtos.empty() || l.produtos.back().sequencial != produto || l.produtos.back().descricao != descricao) {
            IdadeProduto p;
            p.sequencial = produto;
            p.codigo = fCodigo.asFloat();
            p.descricao = descricao;
            p.faixas.assign(nFaixas, {});
            l.produtos.push_back(std::move(p));
        }
        IdadeProduto& p = l.produtos.back();
        const double faixa = fFaixa.asFloat();
        // Guards the index below. Written as a negation so that a NaN is refused too; a fraction
        // such as 2.5 falls to the floor test.
        if (!(faixa >= 1 && faixa <= static_cast<double>(nFaixas)) || faixa != std::floor(faixa))
            throw std::runtime_error("ageing statement: band " + fFaixa.asString() + " out of 1.." +
                                     std::to_string(nFaixas));
        const std::size_t k = static_cast<std::size_t>(faixa) - 1;
        const IdadeValores v{fCaixas.asFloat(), fPeso.asFloat(), fValor.asFloat()};
        // The row is added at product, line and report level in the same step, which keeps the
        // three in agreement; a second row for the same band adds to the first.
        p.faixas[k] += v;
        p.total += v;
        l.faixas[k] += v;
        l.total += v;
        r.faixas[k] += v;
        r.total += v;
    }
    return r;
}

} // namespace est026
