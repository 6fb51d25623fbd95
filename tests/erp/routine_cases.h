// Cases of the ERP server routines that both engines answer alike, run by the
// tests of the SQLite file (tests/erp) and of PostgreSQL (tests/erp_pg).
#pragma once

#include <cstdint>
#include <optional>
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
        {"null value in column \"DESCRICAO\" of relation \"LINHA\" violates not-null constraint", "ORA-01400", "",
         true},
        {"", nullptr, ""},
    };
    return cases;
}

// Boxes around a base day (2023-03-15, day number 45000) for the stock at a
// base date: produced and left (days from the base day), whether each is in
// the position of the whole base day and of its noon.
struct BaseDateBox {
    int64_t n;
    int warehouse;
    double made; // days from the base day
    std::optional<double> exit; // days from the base day; none: no exit date
    int shipped;
    int cancelled;
    bool inDay;
    bool inNoon;
};

inline constexpr double kBaseDay = 45000; // 2023-03-15

inline const std::vector<BaseDateBox>& baseDateBoxes()
{
    static const std::vector<BaseDateBox> boxes = {
        {1, 1, -10, std::nullopt, 0, 0, true, true}, // in stock
        {2, 1, 0.9, std::nullopt, 0, 0, true, false}, // made late on the base day (21:36)
        {3, 1, 1.0, std::nullopt, 0, 0, false, false}, // made the next day
        {4, 1, -10, 0.4, 1, 0, false, false}, // shipped in the morning of the base day (09:36)
        {5, 1, -10, 0.6, 1, 0, false, true}, // shipped in the afternoon (14:24)
        {6, 1, -10, 1.2, 1, 0, true, true}, // shipped the next day
        {7, 1, -10, 3, 0, 1, true, true}, // cancelled later
        {8, 1, -10, std::nullopt, 1, 0, false, false}, // shipped, exit date unknown
        {9, 2, -10, std::nullopt, 0, 0, true, true}, // other warehouse
    };
    return boxes;
}

} // namespace erp_cases
