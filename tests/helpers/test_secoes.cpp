// Text replacement and switchable SQL sections, on real db::Query objects
// (the query re-derives its parameters whenever its text is written).
#include "data/helpers.h"
#include "db/db.h"
#include "reports/q_linha_sql.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Leans on findParam giving a null pointer for a name the current text does not hold, so a test
// can ask about a parameter without needing it to exist.
bool hasParam(db::Query& q, const std::string& name) { return q.findParam(name) != nullptr; }

// Each call builds its own query, so no parameter or value passes from one call to the next. The
// result has the query's line breaks, so compare it with asQueryText of the expected text, not
// with the plain string. It may also be fed back in as input, as the off-then-on checks do.
std::string switched(const std::string& text, const std::vector<std::string>& names, bool on)
{
    db::Query q;
    q.setSqlText(text);
    AlternaSecoesSQL(q, names, on);
    return q.sqlText();
}

// The query holds its text as lines joined with CR LF; texts of one line
// come back with one line break at the end.
std::string asQueryText(const std::string& text)
{
    // The expected text goes through a query as well, so both sides of a comparison get the same
    // line breaks and the tests need not spell them out.
    db::Query q;
    q.setSqlText(text);
    return q.sqlText();
}

} // namespace

struct SubstCase {
    const char* text;
    const char* oldText;
    const char* newText;
    const char* expected;
};

class SubstituiTodosTable : public ::testing::TestWithParam<SubstCase> { };

TEST_P(SubstituiTodosTable, ReplacesEveryOccurrence)
{
    const auto& c = GetParam();
    EXPECT_EQ(SubstituiTodos(c.text, c.oldText, c.newText), c.expected)
        << "text=" << c.text << " old=" << c.oldText << " new=" << c.newText;
}

// In the second row "aa" matches at index 0 and the search goes on at index 2, where a single "a"
// is left, giving "ba". The colon rows show the doubling and halving that the section tests below
// expect: ":::" halves to "::", because the third colon has no partner and stays.
INSTANTIATE_TEST_SUITE_P(Cases, SubstituiTodosTable,
                         ::testing::Values(SubstCase{"abcabc", "b", "X", "aXcaXc"},
                                           SubstCase{"aaa", "aa", "b", "ba"}, // left to right, no overlap
                                           SubstCase{"aaaa", "aa", "a", "aa"}, // replacement never searched again
                                           SubstCase{"abc", "b", "bb", "abbc"},
                                           SubstCase{"abc", "", "X", "abc"}, // empty old text finds nothing
                                           SubstCase{"", "a", "b", ""},
                                           SubstCase{"ABC", "b", "X", "ABC"}, // case-sensitive
                                           SubstCase{"xyz", "xyz", "", ""}, SubstCase{"x:y::z", ":", "::", "x::y::::z"},
                                           SubstCase{"::::::", "::", ":", ":::"}, SubstCase{":::", "::", ":", "::"},
                                           SubstCase{"ação e ação", "ç", "c", "acão e acão"}, // bytes of UTF-8 text
                                           SubstCase{"no match here", "zz", "y", "no match here"}));

// Switching off turns the end of the start marker and the beginning of the end marker into (R), so
// that one SQL comment spans the whole section. The colon inside is doubled, which keeps the query
// from seeing a parameter there. Switching on undoes both changes.
TEST(AlternaSecoes, LineSectionOffDropsItsParameterAndOnBringsItBackWithoutValue)
{
    const std::string original = "SELECT 1 FROM DUAL WHERE 1 = 1\n"
                                 "/*P_LINHA(I)*/ AND V.SEQUENCIAL_LINHA = :P_LINHA /*P_LINHA(F)*/\n"
                                 "AND X = :OUTRO";
    db::Query q;
    q.setSqlText(original);
    ASSERT_TRUE(hasParam(q, "P_LINHA"));
    // Both parameters get a value so that the two outcomes can be told apart: the value of P_LINHA
    // goes with its only occurrence, while that of OUTRO must outlive two rewrites of the text.
    q.paramByName("P_LINHA").setAsInteger(7);
    q.paramByName("OUTRO").setAsString("abc");

    AlternaSecoesSQL(q, {"P_LINHA"}, false);
    EXPECT_EQ(q.sqlText(),
              asQueryText("SELECT 1 FROM DUAL WHERE 1 = 1\n"
                          "/*P_LINHA(R) AND V.SEQUENCIAL_LINHA = ::P_LINHA P_LINHA(R)*/\n"
                          "AND X = :OUTRO"));
    EXPECT_FALSE(hasParam(q, "P_LINHA"));
    ASSERT_TRUE(hasParam(q, "OUTRO"));
    EXPECT_EQ(q.paramByName("OUTRO").value().toString(), "abc");

    AlternaSecoesSQL(q, {"P_LINHA"}, true);
    EXPECT_EQ(q.sqlText(), asQueryText(original));
    ASSERT_TRUE(hasParam(q, "P_LINHA"));
    EXPECT_FALSE(q.paramByName("P_LINHA").bound()) << "a parameter that occurs anew has no value";
    EXPECT_EQ(q.paramByName("OUTRO").value().toString(), "abc");
}

// A value belongs to the parameter's name, not to one place in the text. P_CAMARA and
// P_DATA_INICIAL also stand in the select list and so keep type and value while the sections are
// off; P_DATA_FINAL stands only inside a section and loses its value.
TEST(AlternaSecoes, ValueSurvivesWhileAnOccurrenceStaysOutsideTheSections)
{
    db::Query q;
    q.setSqlText("SELECT :P_CAMARA, :P_DATA_INICIAL FROM DUAL WHERE 1 = 1\n"
                 "/*P_CAMARA(I)*/ AND CA.CODIGO_CAMARA = :P_CAMARA /*P_CAMARA(F)*/\n"
                 "/*P_DATA(I)*/ AND D BETWEEN :P_DATA_INICIAL AND :P_DATA_FINAL /*P_DATA(F)*/");
    q.paramByName("P_CAMARA").setAsFloat(12);
    q.paramByName("P_DATA_INICIAL").setAsDate(db::makeDate(2024, 3, 1));
    q.paramByName("P_DATA_FINAL").setAsDate(db::makeDate(2024, 3, 31));

    AlternaSecoesSQL(q, {"P_CAMARA", "P_DATA"}, false);
    ASSERT_TRUE(hasParam(q, "P_CAMARA"));
    EXPECT_EQ(q.paramByName("P_CAMARA").type(), db::ParamType::Float);
    EXPECT_DOUBLE_EQ(q.paramByName("P_CAMARA").value().toDouble(), 12);
    EXPECT_TRUE(hasParam(q, "P_DATA_INICIAL"));
    EXPECT_FALSE(hasParam(q, "P_DATA_FINAL")) << "its only occurrence is switched off";

    // Two calls instead of one list rewrite the text twice, so the values have to survive a state
    // in which one section is on and the other still off.
    AlternaSecoesSQL(q, {"P_CAMARA"}, true);
    AlternaSecoesSQL(q, {"P_DATA"}, true);
    EXPECT_DOUBLE_EQ(q.paramByName("P_CAMARA").value().toDouble(), 12);
    EXPECT_EQ(q.paramByName("P_DATA_INICIAL").type(), db::ParamType::Date);
    EXPECT_DOUBLE_EQ(q.paramByName("P_DATA_INICIAL").value().toDateTime(), db::makeDate(2024, 3, 1));
    ASSERT_TRUE(hasParam(q, "P_DATA_FINAL"));
    EXPECT_FALSE(q.paramByName("P_DATA_FINAL").bound());
}

// Asking twice for the same state must not work on the colons twice: a second switch-off that did
// so would turn ::X into ::::X, and one switch-on would no longer restore the text. The last two
// checks show that the two strings really are each other's counterpart.
TEST(AlternaSecoes, AskingForTheStateASectionAlreadyHasChangesNothing)
{
    const std::string on = "A /*S(I)*/ AND X = :X /*S(F)*/ B";
    const std::string off = "A /*S(R) AND X = ::X S(R)*/ B";
    EXPECT_EQ(switched(on, {"S"}, true), asQueryText(on));
    EXPECT_EQ(switched(off, {"S"}, false), asQueryText(off));
    EXPECT_EQ(switched(on, {"S"}, false), asQueryText(off));
    EXPECT_EQ(switched(off, {"S"}, true), asQueryText(on));
}

TEST(AlternaSecoes, NameMarkingTwoSectionsSwitchesBothAndLeavesTheTextBetween)
{
    // The line between the sections holds a colon in a literal and the parameter :K. A switch that
    // ran from the first start marker to the last end marker would double both.
    const std::string text = "SELECT :A FROM T\n"
                             "/*P_EXPEDIDO(I)*/ FROM V1 X, /*P_EXPEDIDO(F)*/\n"
                             "WHERE T.H = '10:20' AND T.K = :K\n"
                             "/*P_EXPEDIDO(I)*/ AND X.EXPEDIDO = :E /*P_EXPEDIDO(F)*/\n"
                             "AND T.Z = :Z";
    db::Query q;
    q.setSqlText(text);
    AlternaSecoesSQL(q, {"P_EXPEDIDO"}, false);
    EXPECT_EQ(q.sqlText(),
              asQueryText("SELECT :A FROM T\n"
                          "/*P_EXPEDIDO(R) FROM V1 X, P_EXPEDIDO(R)*/\n"
                          "WHERE T.H = '10:20' AND T.K = :K\n"
                          "/*P_EXPEDIDO(R) AND X.EXPEDIDO = ::E P_EXPEDIDO(R)*/\n"
                          "AND T.Z = :Z"));
    // E occurs only in the second section, so its absence shows that the work did not stop after
    // the first pair of markers.
    EXPECT_FALSE(hasParam(q, "E"));
    EXPECT_TRUE(hasParam(q, "K"));
    EXPECT_TRUE(hasParam(q, "Z"));

    AlternaSecoesSQL(q, {"P_EXPEDIDO"}, true);
    EXPECT_EQ(q.sqlText(), asQueryText(text));
    EXPECT_TRUE(hasParam(q, "E"));
}

TEST(AlternaSecoes, ColonsOutsideTheSwitchedSectionsAreNeverTouched)
{
    // The outside text has single and doubled colons on purpose. Doubling the whole text when
    // switching off would spoil 'hh24:mi:ss', and halving the whole text when switching on would
    // turn 'a::b' into 'a:b'.
    const std::string before = "SELECT TO_CHAR(SYSDATE,'hh24:mi:ss') H, :P1, 'a::b' FROM DUAL WHERE 1=1 ";
    const std::string after = " AND :: = '::' AND '12:00' = :P2";
    const std::string text = before + "/*S(I)*/ AND C = :P3 /*S(F)*/" + after;
    const std::string off = switched(text, {"S"}, false);
    EXPECT_EQ(off, asQueryText(before + "/*S(R) AND C = ::P3 S(R)*/" + after));
    EXPECT_EQ(switched(off, {"S"}, true), asQueryText(text));
}

TEST(AlternaSecoes, EmptyNameListWritesTheTextBackAndKeepsTheValues)
{
    const std::string text = "SELECT :A, :B FROM DUAL /*S(I)*/ WHERE :C = 1 /*S(F)*/";
    db::Query q;
    q.setSqlText(text);
    q.paramByName("A").setAsInteger(1);
    q.paramByName("B").setAsString("dois");
    // A parameter set to null is bound, unlike one that never got a value. The two states must
    // stay distinct when the text is written back.
    q.paramByName("C").setNull(db::ParamType::Float);
    AlternaSecoesSQL(q, {}, false);
    EXPECT_EQ(q.sqlText(), asQueryText(text));
    // C is still listed because its section, not being named in the call, stays on. The names come
    // in the order of their first occurrence.
    EXPECT_EQ(q.paramNames(), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(q.paramByName("A").value().toInt32(), 1);
    EXPECT_EQ(q.paramByName("B").value().toString(), "dois");
    EXPECT_TRUE(q.paramByName("C").bound());
    EXPECT_TRUE(q.paramByName("C").isNull());
}

TEST(AlternaSecoes, MissingOrUnpairedMarkersLeaveTheTextUnchanged)
{
    const std::vector<std::string> texts = {
        "SELECT :A FROM DUAL", // name absent
        "SELECT :A FROM DUAL /*S(I)*/ WHERE :B = 1", // start without end
        "SELECT :A FROM DUAL WHERE :B = 1 /*S(F)*/", // end without start
        "SELECT :A FROM DUAL /*S(R) WHERE ::B = 1", // switched-off start without end
        "SELECT :A FROM DUAL WHERE ::B = 1 S(R)*/", // switched-off end without start
    };
    // Each text is tried in both directions, since a lone marker of the on form matters when
    // switching off and a lone marker of the off form when switching on.
    for (const auto& t : texts) {
        EXPECT_EQ(switched(t, {"S"}, false), asQueryText(t)) << t;
        EXPECT_EQ(switched(t, {"S"}, true), asQueryText(t)) << t;
    }
}

TEST(AlternaSecoes, EndMarkerBeforeStartMarkerEndsAndKeepsTheOutsideText)
{
    struct Case {
        std::string text;
        bool on;
        std::string expected;
    };
    const std::vector<Case> cases = {
        // Only a stray end marker before the start marker: nothing to switch.
        {"A :X /*S(F)*/ B :Y /*S(I)*/ C :Z", false, "A :X /*S(F)*/ B :Y /*S(I)*/ C :Z"},
        // A stray end marker, then a whole section: the section is switched,
        // the stray marker and everything outside the section stay.
        {"A :X /*S(F)*/ B /*S(I)*/ :P /*S(F)*/ C :Z", false, "A :X /*S(F)*/ B /*S(R) ::P S(R)*/ C :Z"},
        {"A :X S(R)*/ B /*S(R) ::P S(R)*/ C :Z", true, "A :X S(R)*/ B /*S(I)*/ :P /*S(F)*/ C :Z"},
        // Overlapping marker texts.
        {"/*S(F)*/*S(I)*/ :Q", false, "/*S(F)*/*S(I)*/ :Q"},
        {"/*S(R)*/ :Q", true, "/*S(R)*/ :Q"},
    };
    for (const auto& c : cases) EXPECT_EQ(switched(c.text, {"S"}, c.on), asQueryText(c.expected)) << c.text;
}

// Doubling makes every run of colons even, so halving gives back the exact length: three become
// six and then three again. Quotes inside the section give no protection, as colons within them
// are doubled too.
TEST(AlternaSecoes, OffThenOnRestoresAnyRunOfColons)
{
    const std::vector<std::string> bodies = {
        "",
        ":",
        "::",
        ":::",
        "::::",
        ":::::",
        "a:b::c:::d::::e",
        ":P1 ::P2 :::P3",
        "'x:y' \"::\" `:::`",
        "TO_CHAR(D,'hh24:mi:ss') = :H",
    };
    for (const auto& body : bodies) {
        // The body touches both markers without blanks, so a run of colons at its edge is tested
        // right next to the marker text.
        const std::string text = "SELECT :A FROM T WHERE 1=1 /*S(I)*/" + body + "/*S(F)*/ AND :B=1";
        const std::string off = switched(text, {"S"}, false);
        const auto colons = [](const std::string& s) { return std::count(s.begin(), s.end(), ':'); };
        // The markers hold no colons, so switching off adds exactly one colon for each colon of
        // the body. For ":::" the text has five with :A and :B, and the switched text has eight.
        EXPECT_EQ(colons(off), colons(text) + colons(body)) << body;
        EXPECT_EQ(switched(off, {"S"}, true), asQueryText(text)) << body;
    }
}

TEST(AlternaSecoes, NamesOfOneCallAreSwitchedInListOrderAndSimilarNamesStayApart)
{
    const std::string text =
        "X /*P_CAMARA(I)*/ :P_CAMARA /*P_CAMARA(F)*/ /*P_SEM_CAMARA(I)*/ IS NULL /*P_SEM_CAMARA(F)*/"
        " /*P_DATA(I)*/ :P_DATA_INICIAL /*P_DATA(F)*/ /*P_DATA_BASE(I)*/ FROM DB /*P_DATA_BASE(F)*/";
    db::Query q;
    q.setSqlText(text);
    // The list order differs from the order in the text, where P_SEM_CAMARA comes before P_DATA.
    // P_DATA is also the beginning of P_DATA_BASE, and only the bracket after the name in the
    // marker keeps the two apart.
    AlternaSecoesSQL(q, {"P_CAMARA", "P_DATA", "P_SEM_CAMARA", "P_DATA_BASE"}, false);
    const std::string allOff = "X /*P_CAMARA(R) ::P_CAMARA P_CAMARA(R)*/ /*P_SEM_CAMARA(R) IS NULL P_SEM_CAMARA(R)*/"
                               " /*P_DATA(R) ::P_DATA_INICIAL P_DATA(R)*/ /*P_DATA_BASE(R) FROM DB P_DATA_BASE(R)*/";
    EXPECT_EQ(q.sqlText(), asQueryText(allOff));
    EXPECT_EQ(q.paramCount(), 0);

    AlternaSecoesSQL(q, {"P_CAMARA"}, true);
    EXPECT_EQ(q.sqlText(),
              asQueryText("X /*P_CAMARA(I)*/ :P_CAMARA /*P_CAMARA(F)*/ /*P_SEM_CAMARA(R) IS NULL P_SEM_CAMARA(R)*/"
                          " /*P_DATA(R) ::P_DATA_INICIAL P_DATA(R)*/ /*P_DATA_BASE(R) FROM DB P_DATA_BASE(R)*/"));
    // Only the parameter of the section just switched on comes back; the others stay hidden behind
    // their doubled colons.
    EXPECT_EQ(q.paramNames(), std::vector<std::string>{"P_CAMARA"});
    AlternaSecoesSQL(q, {"P_DATA"}, true);
    EXPECT_EQ(q.paramNames(), (std::vector<std::string>{"P_CAMARA", "P_DATA_INICIAL"}));
    AlternaSecoesSQL(q, {"P_SEM_CAMARA", "P_DATA_BASE"}, true);
    EXPECT_EQ(q.sqlText(), asQueryText(text));
}

// Here the markers stand on lines of their own, so the pair has to be found across line breaks.
// The list must keep its six lines in both states, with no line joined, dropped or added.
TEST(AlternaSecoes, MultiLineSectionKeepsItsLines)
{
    db::Query q;
    q.setSql({"SELECT 1", "/*S(I)*/", "AND A = :A", "AND B = :B", "/*S(F)*/", "FROM DUAL"});
    AlternaSecoesSQL(q, {"S"}, false);
    EXPECT_EQ(q.sql(), (db::Lines{"SELECT 1", "/*S(R)", "AND A = ::A", "AND B = ::B", "S(R)*/", "FROM DUAL"}));
    EXPECT_EQ(q.paramCount(), 0);
    AlternaSecoesSQL(q, {"S"}, true);
    EXPECT_EQ(q.sql(), (db::Lines{"SELECT 1", "/*S(I)*/", "AND A = :A", "AND B = :B", "/*S(F)*/", "FROM DUAL"}));
}
