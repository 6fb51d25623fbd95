// The word-search rule shared by the dialogs: the comparison part, the case
// options, the marker lines and where a condition goes.
#include "fixture.h"

#include "db/db.h"
#include "search/PesquisaComum.h"

using pesquisa::Caixa;

TEST(Predicado, OperatorsPatternsAndLiterals)
{
    struct Caso {
        const char* operador;
        const char* valor;
        const char* esperado;
    };
    const Caso casos[] = {
        {"Contendo", "boi", "LIKE '%boi%' "},
        {"Iniciado", "boi", "LIKE 'boi%' "},
        {"Finalizado", "boi", "LIKE '%boi' "},
        {"=", "12", "= '12' "},
        {"<", "12", "< '12' "},
        {"<=", "12", "<= '12' "},
        {">", "12", "> '12' "},
        {">=", "12", ">= '12' "},
        {"<>", "12", "<> '12' "},
        // Trimmed before use; inner blanks stay.
        {"Contendo", "  a b  ", "LIKE '%a b%' "},
        // Quotes doubled inside the literal.
        {"Iniciado", "D'Ávila", "LIKE 'D''Ávila%' "},
        {"=", "''", "= '''''' "},
        // Wildcards typed by the user act as such.
        {"Iniciado", "1_%", "LIKE '1_%%' "},
        // Empty text.
        {"Contendo", "", "LIKE '%%' "},
        // Operator names are case-sensitive: anything else is written as is.
        {"contendo", "x", "contendo 'x' "},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(pesquisa::Predicado(c.operador, c.valor), c.esperado) << c.operador << " " << c.valor;
}

TEST(Predicado, CaseOptionsTouchOnlyAsciiLetters)
{
    struct Caso {
        Caixa caixa;
        const char* valor;
        const char* esperado;
    };
    const Caso casos[] = {
        // "ação" in upper case keeps ç and ã as typed.
        {Caixa::Maiusculas, "ação", "WHERE Upper(\"Linha\") LIKE 'AçãO%' "},
        {Caixa::Minusculas, "AÇÃO", "WHERE Lower(\"Linha\") LIKE 'aÇÃo%' "},
        {Caixa::Identico, "AçÃo", "WHERE \"Linha\" LIKE 'AçÃo%' "},
        {Caixa::Maiusculas, "straße 1", "WHERE Upper(\"Linha\") LIKE 'STRAßE 1%' "},
    };
    for (const Caso& c : casos) EXPECT_EQ(pesquisa::Condicao(c.caixa, "Linha", "Iniciado", c.valor), c.esperado);
    // A double quote in a column name is doubled, as in a title sort.
    EXPECT_EQ(pesquisa::Condicao(Caixa::Identico, "a\"b", "=", "1"), "WHERE \"a\"\"b\" = '1' ");
}

TEST(MarcadorLinha, LastMarkerOfTheStatementItself)
{
    const std::string W = pesquisa::kMarcadorWhere, O = pesquisa::kMarcadorOrderBy;
    struct Caso {
        db::Lines linhas;
        int where, order;
    };
    const Caso casos[] = {
        {{"SELECT * FROM (", "select 1 from dual", ")", W, O}, 3, 4},
        // Marker text inside the caller's SQL never wins over the later lines.
        {{"SELECT * FROM (", "select 1 x from dual " + W, ")", W, O}, 3, 4},
        // A marker inside a literal (a search value) is no marker.
        {{"SELECT * FROM (", "q", ")", W, "WHERE x LIKE '%" + W + "%' ", O}, 3, 5},
        {{"SELECT * FROM (", "q", ")", W, "WHERE x LIKE '%" + O + "%' ", O}, 3, 5},
        // A literal over several lines (a value with line breaks).
        {{"SELECT * FROM (", "q", ")", W, "WHERE x LIKE '%a", W, O, "b%' ", O}, 3, 8},
        // Inside a quoted name or another comment.
        {{"SELECT * FROM (", "q", ")", W, "WHERE \"" + W + "\" = 1", O}, 3, 5},
        {{"SELECT * FROM (", "/* x", W, "*/ q", ")", W, O}, 5, 6},
        {{"q -- " + W, O}, -1, 1},
        {{"select 1"}, -1, -1},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(pesquisa::LinhaMarcador(c.linhas, W), c.where) << db::joinLines(c.linhas);
        EXPECT_EQ(pesquisa::LinhaMarcador(c.linhas, O), c.order) << db::joinLines(c.linhas);
    }
}

TEST(MarcadorLinha, ConditionReplacedBetweenTheMarkers)
{
    searchtest::demo();
    const std::string W = pesquisa::kMarcadorWhere, O = pesquisa::kMarcadorOrderBy;
    db::Query q("Data_Base");
    q.setSql({"SELECT * FROM (", "select codigo_linha \"Código\", descricao \"Linha\" from norva_ven.linha", ")", W, O,
              "ORDER BY \"Linha\""});
    pesquisa::InsereCondicao(q, "WHERE \"Código\" LIKE '1%' ");
    pesquisa::InsereCondicao(q, "WHERE \"Código\" LIKE '%1' ");
    const db::Lines esperado = {"SELECT * FROM (",
                                "select codigo_linha \"Código\", descricao \"Linha\" from norva_ven.linha",
                                ")",
                                W,
                                "WHERE \"Código\" LIKE '%1' ",
                                O,
                                "ORDER BY \"Linha\""};
    EXPECT_EQ(q.sql(), esperado);
    q.open();
    std::vector<std::string> codigos;
    for (q.first(); !q.eof(); q.next()) codigos.push_back(q.field(0).asString());
    EXPECT_EQ(codigos, (std::vector<std::string>{"11", "41", "31", "21"})); // by "Linha"
}

TEST(MarcadorLinha, RowCountStopsAtTwo)
{
    searchtest::demo();
    struct Caso {
        const char* sql;
        int esperado;
    };
    const Caso casos[] = {
        {"select 1 from dual where 1 = 0", 0},
        {"select codigo_empresa from norva_fis.empresa where codigo_empresa = 2", 1},
        {"select codigo_empresa from norva_fis.empresa", 2},
    };
    for (const Caso& c : casos) {
        db::Query q("Data_Base");
        q.setSqlText(c.sql);
        q.open();
        q.last();
        EXPECT_EQ(pesquisa::ContaAteDois(q), c.esperado) << c.sql;
        EXPECT_EQ(q.recNo(), c.esperado ? 0 : -1);
    }
}
