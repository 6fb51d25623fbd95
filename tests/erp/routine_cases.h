// Cases of the ERP server routines that both engines answer alike, run by the
// tests of the SQLite file (tests/erp) and of PostgreSQL (tests/erp_pg).
#pragma once

#include <string>
#include <vector>

namespace erp_cases {

// NORVA.PKG_ERRO.MENSAGEM_ERRO: an error text and what the user reads, either
// the ERP's wording of an Oracle code (`wordingOf`) or a literal text.
struct ErrorWordingCase {
    std::string text;
    const char* wordingOf; // the code whose wording is expected, or nullptr
    std::string literal; // the expected text when wordingOf is nullptr
    bool serverText = false; // a text only the PostgreSQL server writes (the file's routine never sees it)
};

inline const std::vector<ErrorWordingCase>& errorWordingCases()
{
    static const std::vector<ErrorWordingCase> cases = {
        {"ORA-00001: unique constraint (NORVA_VEN.PK_LINHA) violated", "ORA-00001", ""},
        {"ORA-01400: cannot insert NULL into (\"NORVA_VEN\".\"LINHA\".\"DESCRICAO\")", "ORA-01400", ""},
        {"ORA-02292: integrity constraint (NORVA_VEN.FK_PRODUTO_LINHA) violated - child record found", "ORA-02292", ""},
        {"Erro na consulta: ORA-01476: divisor is equal to zero", "ORA-01476", ""},
        {"ORA-01722: invalid number", "ORA-01722", ""},
        {"ORA-20001: Produto bloqueado para movimentação\nORA-06512: at \"NORVA_PCP.PKG_X\", line 12", nullptr,
         "Produto bloqueado para movimentação"},
        {"ORA-20999:   Lote já expedido  ", nullptr, "Lote já expedido"},
        {"ORA-20001:", nullptr, "ORA-20001:"},
        {"ORA-12345: something unknown", nullptr, "ORA-12345: something unknown"},
        {"ORA-123: not a code", nullptr, "ORA-123: not a code"},
        {"Acesso negado", nullptr, "Acesso negado"},
        {"UNIQUE constraint failed: NORVA_VEN__LINHA.CODIGO_LINHA", "ORA-00001", ""},
        {"NOT NULL constraint failed: NORVA_VEN__LINHA.DESCRICAO", "ORA-01400", ""},
        {"duplicate key value violates unique constraint \"LINHA_pkey\"", "ORA-00001", "", true},
        {"null value in column \"DESCRICAO\" of relation \"LINHA\" violates not-null constraint", "ORA-01400", "", true},
        {"", nullptr, ""},
    };
    return cases;
}

} // namespace erp_cases
