// The stored report statement as text: its sections, their markers and the
// parameters each switch state leaves in it.
#include "data/helpers.h"
#include "db/db.h"
#include "reports/q_linha_sql.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Counts hits that do not overlap, because each search resumes behind the last match: "aa" in
// "aaa" gives 1. `what` must not be empty, since an empty match would never move the position
// forward.
int occurrences(const std::string& text, const std::string& what)
{
    int n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

// Folds case and drops order and duplicates, so the statement may spell a parameter
// litar_fornecedor and still equal LITAR_FORNECEDOR in the expected set.
std::set<std::string> upperSet(const std::vector<std::string>& names)
{
    std::set<std::string> s;
    for (auto n : names) {
        // The lambda takes unsigned char because toupper is undefined for negative char values.
        // `n` is a copy, so the caller's list keeps its spelling.
        std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return std::toupper(c); });
        s.insert(n);
    }
    return s;
}

// The 17 parameters left when every section is off. Some names, such as P_LINHA, are both a
// section and a parameter; switching that section off does not remove the parameter.
const std::set<std::string> kAlwaysPresent = {
    "P_CODIGO_EMPRESA", "P_LINHA",           "P_CAMARA",          "P_CONTRATO",
    "P_DATA_INICIAL",   "P_DATA_FINAL",      "DATA_BASE",         "P_ID_TIPO_CONSERVACAO",
    "LITAR_FORNECEDOR", "P_TENDAL",          "P_DESOSSA",         "P_MIUDO",
    "P_SUBPRODUTO",     "P_DIA_ESTOQUE_INI", "P_DIA_ESTOQUE_FIM", "P_CODIGO_PRODUTO",
    "FILTRA_SIF",
};

} // namespace

TEST(QLinhaText, SectionsAndTheirMarkers)
{
    const auto& secoes = QLinhaSecoes();
    ASSERT_EQ(secoes.size(), 16u);
    // The set drops duplicates, so a size of 16 here also proves that no section name is listed
    // twice.
    EXPECT_EQ(std::set<std::string>(secoes.begin(), secoes.end()).size(), 16u);

    std::map<std::string, int> expectedCount;
    // P_EXPEDIDO switches two places, the FROM line and a condition on V.EXPEDIDO. That makes 15 +
    // 2 = 17 marker pairs, the total expected further down.
    for (const auto& s : secoes) expectedCount[s] = s == "P_EXPEDIDO" ? 2 : 1;

    const std::string text = db::joinLines(QLinhaSql(), "\n");
    for (const auto& [name, n] : expectedCount) {
        EXPECT_EQ(occurrences(text, "/*" + name + "(I)*/"), n) << name;
        EXPECT_EQ(occurrences(text, "/*" + name + "(F)*/"), n) << name;
    }
    // Each section stands on a line of its own: start and end on the same
    // line, nothing before the start marker but blanks, one section a line.
    for (const auto& line : QLinhaSql()) {
        const int starts = occurrences(line, "(I)*/");
        const int ends = occurrences(line, "(F)*/");
        EXPECT_EQ(starts, ends) << line;
        EXPECT_LE(starts, 1) << line;
        if (starts == 1) {
            EXPECT_EQ(line.find_first_not_of(' '), line.find("/*")) << line;
            EXPECT_EQ(line.size() - line.rfind("*/"), 2u) << line;
        }
    }
    // Only the names of the before-open list mark sections.
    EXPECT_EQ(occurrences(text, "(I)*/"), 17);
    EXPECT_EQ(occurrences(text, "(F)*/"), 17);
    EXPECT_EQ(occurrences(text, "litar_fornecedor"), 2);
}

TEST(QLinhaText, ParametersOfEachSwitchState)
{
    db::Query q;
    q.setSql(QLinhaSql());
    auto all = kAlwaysPresent;
    all.insert("P_ALMOXARIFADO");
    EXPECT_EQ(upperSet(q.paramNames()), all);

    AlternaSecoesSQL(q, QLinhaSecoes(), false);
    EXPECT_EQ(upperSet(q.paramNames()), kAlwaysPresent);
    EXPECT_EQ(occurrences(q.sqlText(), "(I)*/"), 0);
    EXPECT_EQ(occurrences(q.sqlText(), "(R)*/"), 17);

    AlternaSecoesSQL(q, {"P_ALMOXARIFADO"}, true);
    EXPECT_EQ(upperSet(q.paramNames()), all);
}

// Pins down the order callers need: switch sections first, bind afterwards. A parameter that stays
// in the text keeps its value, but one that disappears with its section comes back unbound.
TEST(QLinhaText, ValuesBoundBeforeTheSwitchingSurviveIt)
{
    db::Query q;
    q.setSql(QLinhaSql());
    q.paramByName("P_CODIGO_EMPRESA").setAsFloat(2);
    q.paramByName("P_LINHA").setAsFloat(5);
    q.paramByName("P_CAMARA").setAsFloat(-1);
    q.paramByName("P_DATA_INICIAL").setAsDate(db::makeDate(2024, 1, 1));
    q.paramByName("P_ALMOXARIFADO").setAsFloat(3);
    AlternaSecoesSQL(q, QLinhaSecoes(), false);
    for (const char* s : {"P_CODIGO_EMPRESA", "P_LINHA", "P_DATA", "P_SEM_CAMARA", "P_EXPEDIDO"})
        AlternaSecoesSQL(q, {s}, true);
    EXPECT_DOUBLE_EQ(q.paramByName("P_CODIGO_EMPRESA").value().toDouble(), 2);
    EXPECT_DOUBLE_EQ(q.paramByName("P_LINHA").value().toDouble(), 5);
    EXPECT_DOUBLE_EQ(q.paramByName("P_CAMARA").value().toDouble(), -1);
    EXPECT_DOUBLE_EQ(q.paramByName("P_DATA_INICIAL").value().toDateTime(), db::makeDate(2024, 1, 1));
    EXPECT_EQ(q.findParam("P_ALMOXARIFADO"), nullptr) << "its only occurrence is off";
    // The 3 bound at the start is not restored, because the parameter was gone from the list in
    // between.
    AlternaSecoesSQL(q, {"P_ALMOXARIFADO"}, true);
    EXPECT_FALSE(q.paramByName("P_ALMOXARIFADO").bound()) << "bound again after its switch";
}

TEST(QLinhaText, EveryOffThenOnSequenceGivesBackTheStoredText)
{
    db::Query q;
    q.setSql(QLinhaSql());
    const std::string stored = q.sqlText();
    AlternaSecoesSQL(q, QLinhaSecoes(), false);
    const std::string allOff = q.sqlText();
    // Guards the comparisons below: if switching did nothing at all, they would pass without
    // proving anything.
    EXPECT_NE(allOff, stored);
    // Two before-open steps in a row with different filters: the second
    // carries only its own sections.
    AlternaSecoesSQL(q, {"P_LINHA"}, true);
    AlternaSecoesSQL(q, {"P_EXPEDIDO"}, true);
    // Switches off the whole list while only two sections are on, so the sections that are already
    // off must come through unchanged.
    AlternaSecoesSQL(q, QLinhaSecoes(), false);
    EXPECT_EQ(q.sqlText(), allOff);
    // Switching on one by one in reverse order shows that the result does not depend on the order
    // of the calls.
    auto reversed = QLinhaSecoes();
    std::reverse(reversed.begin(), reversed.end());
    for (const auto& s : reversed) AlternaSecoesSQL(q, {s}, true);
    EXPECT_EQ(q.sqlText(), stored);
}

// P_EXPEDIDO and P_DATA_BASE each carry a FROM line of their own, so a caller must turn on one or
// the other. Both on would give two FROM clauses, both off none.
TEST(QLinhaText, ExactlyOneSourceViewPerMode)
{
    db::Query q;
    q.setSql(QLinhaSql());
    AlternaSecoesSQL(q, QLinhaSecoes(), false);
    AlternaSecoesSQL(q, {"P_CANCELADO"}, true);
    AlternaSecoesSQL(q, {"P_EXPEDIDO"}, true);
    const std::string atual = q.sqlText();
    EXPECT_EQ(occurrences(atual, "/*P_EXPEDIDO(I)*/ FROM NORVA.V_POSICAO_ETIQUETA V,"), 1);
    EXPECT_EQ(occurrences(atual, "/*P_DATA_BASE(R) FROM NORVA.V_POSICAO_ETIQUETA_DBASE V,"), 1);
    EXPECT_EQ(occurrences(atual, "AND V.EXPEDIDO                  = 0 /*P_EXPEDIDO(F)*/"), 1);

    AlternaSecoesSQL(q, QLinhaSecoes(), false);
    AlternaSecoesSQL(q, {"P_DATA_BASE"}, true);
    const std::string base = q.sqlText();
    EXPECT_EQ(occurrences(base, "/*P_DATA_BASE(I)*/ FROM NORVA.V_POSICAO_ETIQUETA_DBASE V,"), 1);
    EXPECT_EQ(occurrences(base, "/*P_EXPEDIDO(R)"), 2);
    EXPECT_EQ(occurrences(base, "/*P_CANCELADO(R)"), 1);
}
