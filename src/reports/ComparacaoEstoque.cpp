/*
 * Reads the stock of one position into memory and joins two such positions into a single sorted
 * list with both sides on each row. The join works on what was read and needs no database. A
 * product present on one side alone keeps zeros on the other, and each side's total is added up
 * from the joined rows.
 */
#include "reports/ComparacaoEstoque.h"

#include "db/db.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace est026 {

namespace {

// What tells two rows apart: the line, the product and the supplier.
using Chave = std::tuple<double, double, std::string, std::string>;

Chave chaveDe(const ProdutoDaLinha& p)
{
    return {p.sequencialLinha, p.sequencialProduto, p.codigoFornecedor, p.razaoSocial};
}

// The report statement's order, the same on every engine: line code,
// product code, product description, supplier's name with the rows without
// one last.
bool antes(const ProdutoDaLinha& a, const ProdutoDaLinha& b)
{
    // false sorts before true, so this flag sends rows without a supplier to the end; the empty
    // name by itself would put them first.
    const bool semA = a.razaoSocial.empty(), semB = b.razaoSocial.empty();
    return std::tie(a.codigoLinha, a.codigoProduto, a.descricaoProduto, semA, a.razaoSocial, a.codigoFornecedor) <
        std::tie(b.codigoLinha, b.codigoProduto, b.descricaoProduto, semB, b.razaoSocial, b.codigoFornecedor);
}

} // namespace

Posicao LePosicao(db::Query& q)
{
    Posicao p;
    db::Field& fLinha = q.fieldByName("SEQUENCIAL_LINHA");
    db::Field& fCodigoLinha = q.fieldByName("CODIGO_LINHA");
    db::Field& fDescricaoLinha = q.fieldByName("DESCRICAO_LINHA");
    db::Field& fProduto = q.fieldByName("SEQUENCIAL_PRODUTO");
    db::Field& fCodigo = q.fieldByName("CODIGO_PRODUTO");
    db::Field& fDescricao = q.fieldByName("DESCRICAO_PRODUTO");
    db::Field& fFornecedor = q.fieldByName("CODIGO_FORNECEDOR");
    db::Field& fRazao = q.fieldByName("RAZAO_SOCIAL");
    db::Field& fCaixas = q.fieldByName("CAIXAS");
    db::Field& fPeso = q.fieldByName("PESO");
    db::Field& fValor = q.fieldByName("VALOR_TOTAL");
    db::Field& fEmpresa = q.fieldByName("P_EMPRESA");
    db::Field& fUsuario = q.fieldByName("USUARIO");
    for (q.first(); !q.eof(); q.next()) {
        // Company and user are taken from the first row. With no rows both stay empty, which is
        // why ComparaPosicoes can fall back on the other position's.
        if (p.linhas.empty()) {
            p.empresa = fEmpresa.asString();
            p.usuario = fUsuario.asString();
        }
        Posicao::Linha l;
        l.produto = {fLinha.asFloat(),  fCodigoLinha.asString(), fDescricaoLinha.asString(), fProduto.asFloat(),
                     fCodigo.asFloat(), fDescricao.asString(),   fFornecedor.asString(),     fRazao.asString()};
        l.valores = {fCaixas.asFloat(), fPeso.asFloat(), fValor.asFloat()};
        p.total += l.valores;
        p.linhas.push_back(std::move(l));
    }
    return p;
}

ComparacaoEstoque ComparaPosicoes(const Posicao& primeira, db::DateTime primeiraData, const Posicao& segunda,
                                  db::DateTime segundaData)
{
    ComparacaoEstoque c;
    c.primeiraData = primeiraData;
    c.segundaData = segundaData;
    c.empresa = !segunda.empresa.empty() ? segunda.empresa : primeira.empresa;
    c.usuario = !segunda.usuario.empty() ? segunda.usuario : primeira.usuario;
    std::map<Chave, std::size_t> onde;
    // `onde` holds indices, not pointers, because push_back may move the rows. try_emplace offers
    // the next free index and keeps it only for a new key; a known key leads back to its row, so
    // the second position fills the other side of the same row, and keys repeated within one
    // position are added together.
    auto junta = [&](const Posicao& p, Valores LinhaComparacao::*lado) {
        for (const Posicao::Linha& l : p.linhas) {
            const auto [it, nova] = onde.try_emplace(chaveDe(l.produto), c.linhas.size());
            if (nova) c.linhas.push_back({l.produto, {}, {}});
            c.linhas[it->second].*lado += l.valores;
        }
    };
    junta(primeira, &LinhaComparacao::primeira);
    junta(segunda, &LinhaComparacao::segunda);
    // Must come after both calls of `junta`, since sorting makes the indices in `onde` stale.
    std::stable_sort(c.linhas.begin(), c.linhas.end(),
                     [](const LinhaComparacao& a, const LinhaComparacao& b) { return antes(a.produto, b.produto); });
    for (const LinhaComparacao& l : c.linhas) {
        c.primeira += l.primeira;
        c.segunda += l.segunda;
    }
    return c;
}

} // namespace est026
