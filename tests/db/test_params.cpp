// Parameters of a query text: what counts as a parameter, and what happens
// to values when the text changes; then the same rules as each driver (the
// embedded file and the PostgreSQL server) receives the text.
#include "db/db.h"
#include "engine.h"

#include <gtest/gtest.h>

#include <functional>

using namespace db;
using Names = std::vector<std::string>;

TEST(ParamDerivation, RulesOfTheText)
{
    struct Case {
        const char* what;
        const char* sql;
        Names names;
    };
    const Case cases[] = {
        {"plain", "select * from t where a = :A and b = :b", {"A", "b"}},
        {"same name, other case: one parameter, first spelling kept",
         "where a = :Empresa or b = :EMPRESA or c = :empresa",
         {"Empresa"}},
        {"order of first occurrence", ":z :y :Z :x", {"z", "y", "x"}},
        {"double colon is a literal colon", "select '12' || '::' x, a ::b from t", {}},
        {"double colon outside quotes starts no parameter", "where a = ::P_LINHA", {}},
        {"three colons: literal colon then parameter", "where a = :::P", {"P"}},
        {"four colons: two literal colons", "where a = ::::P", {}},
        {"single quotes skipped", "where a = ':nao' and b = :sim", {"sim"}},
        {"double quotes skipped", "select a \":nao\" from t where b = :sim", {"sim"}},
        {"back quotes skipped", "select `:nao` from t where b = :sim", {"sim"}},
        {"doubled quote inside a literal", "where a = 'it'':s' and b = :sim", {"sim"}},
        {"unterminated quote hides the rest", "where a = 'x :nao", {}},
        {"inside a block comment still a parameter", "select 1 /* :comentado */ from t", {"comentado"}},
        {"inside a line comment still a parameter", "select 1 -- :linha\nfrom t", {"linha"}},
        {"name at the very end", "where a = :fim", {"fim"}},
        {"colon alone", "select 'a' : from t", {}},
        {"colon at the very end", "where a = :", {}},
        {"colon before a blank", "where a = : b", {}},
        {"name may start with a digit", "select norva.pkg_erro.mensagem_erro(:1) mensagem from dual", {"1"}},
        {"dollar and hash belong to the name", "where a = :P$1 and b = :Q#2", {"P$1", "Q#2"}},
        {"name ends at punctuation", "values (:CHAVE,:DADOS)", {"CHAVE", "DADOS"}},
        {"parameters across lines", "select :a\r\nfrom t\r\nwhere b = :b\r\n", {"a", "b"}},
        {"time format in a literal", "select to_char(sysdate, 'HH24:MI:SS') from dual where a = :p", {"p"}},
        {"switched-off section",
         "/*P_LINHA(R) AND V.SEQUENCIAL_LINHA = ::P_LINHA P_LINHA(R)*/ and x = :P_TENDAL",
         {"P_TENDAL"}},
    };
    for (const auto& c : cases) EXPECT_EQ(deriveParamNames(c.sql), c.names) << c.what;
}

TEST(ParamDerivation, QueryFollowsItsText)
{
    Query q;
    q.setSqlText("select :a, :B from t where c = :A");
    EXPECT_EQ(q.paramNames(), (Names{"a", "B"}));
    EXPECT_EQ(&q.paramByName("A"), &q.paramByName("a"));
    EXPECT_EQ(q.findParam("missing"), nullptr);
    try {
        q.paramByName("missing");
        FAIL() << "no error for an unknown parameter";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "Parameter 'missing' not found");
    }
    q.addLine("and d = :d");
    EXPECT_EQ(q.paramNames(), (Names{"a", "B", "d"}));
    q.deleteLine(0);
    EXPECT_EQ(q.paramNames(), (Names{"d"}));
    q.insertLine(0, "select :e");
    EXPECT_EQ(q.paramNames(), (Names{"e", "d"}));
    q.clearSql();
    EXPECT_EQ(q.paramCount(), 0);
}

TEST(ParamDerivation, ValuesSurviveTextChangesWhileTheNameStays)
{
    Query q;
    q.setSqlText("select :keep, :drop, :typed from t");
    q.paramByName("keep").setAsFloat(7.5);
    q.paramByName("drop").setAsString("gone");
    q.paramByName("typed").setNull(ParamType::Integer);
    Param* keepBefore = q.findParam("keep");

    // Same names in another case and place, one dropped, one new.
    q.setSqlText("select :TYPED, :Keep, :novo from t");
    ASSERT_EQ(q.paramNames(), (Names{"TYPED", "Keep", "novo"}));
    Param& keep = q.paramByName("keep");
    EXPECT_EQ(&keep, keepBefore); // the same parameter object
    EXPECT_EQ(keep.name(), "Keep"); // spelled as the new text spells it
    EXPECT_EQ(keep.type(), ParamType::Float);
    EXPECT_DOUBLE_EQ(keep.value().toDouble(), 7.5);
    EXPECT_TRUE(keep.bound());
    Param& typed = q.paramByName("typed");
    EXPECT_EQ(typed.type(), ParamType::Integer);
    EXPECT_TRUE(typed.isNull());
    EXPECT_TRUE(typed.bound());
    Param& novo = q.paramByName("novo");
    EXPECT_FALSE(novo.bound());
    EXPECT_EQ(novo.type(), ParamType::Unknown);

    // A dropped parameter comes back without its old value.
    q.setSqlText("select :drop from t");
    EXPECT_FALSE(q.paramByName("drop").bound());
}

TEST(ParamDerivation, DoublingColonsHidesAndHalvingRestores)
{
    Query q;
    q.setSqlText("select :P_LINHA from t where 1 = 1 /*P_LINHA(I)*/ AND L = :P_LINHA /*P_LINHA(F)*/ and :x = 1");
    q.paramByName("P_LINHA").setAsInteger(3);
    // Off: the occurrence in the select list keeps the parameter and its value.
    q.setSqlText("select :P_LINHA from t where 1 = 1 /*P_LINHA(R) AND L = ::P_LINHA P_LINHA(R)*/ and :x = 1");
    EXPECT_EQ(q.paramByName("P_LINHA").value().toInt32(), 3);
    // Off with no other occurrence: the parameter vanishes...
    q.setSqlText("select 1 from t where 1 = 1 /*P_LINHA(R) AND L = ::P_LINHA P_LINHA(R)*/ and :x = 1");
    EXPECT_EQ(q.paramNames(), (Names{"x"}));
    // ...and comes back without a value when switched on again.
    q.setSqlText("select 1 from t where 1 = 1 /*P_LINHA(I)*/ AND L = :P_LINHA /*P_LINHA(F)*/ and :x = 1");
    EXPECT_EQ(q.paramNames(), (Names{"P_LINHA", "x"}));
    EXPECT_FALSE(q.paramByName("P_LINHA").bound());
}

TEST(ParamValues, SettersFixTypeAndValue)
{
    Query q;
    q.setSqlText(":a :b :c :d :e :f");
    q.param(0).setAsFloat(1.25);
    q.param(1).setAsInteger(-3);
    q.param(2).setAsString("");
    q.param(3).setAsDate(45356.75);
    q.param(4).setAsDateTime(45356.75);
    q.param(5).setAsInteger(1);
    q.param(5).clear();
    EXPECT_EQ(q.param(0).type(), ParamType::Float);
    EXPECT_EQ(q.param(1).value().type(), VarType::Integer);
    EXPECT_EQ(q.param(2).type(), ParamType::String);
    EXPECT_TRUE(q.param(2).bound());
    EXPECT_FALSE(q.param(2).isNull()); // an empty text is a value; the driver sends it as NULL
    EXPECT_DOUBLE_EQ(q.param(3).value().toDateTime(), 45356); // time dropped
    EXPECT_DOUBLE_EQ(q.param(4).value().toDateTime(), 45356.75);
    EXPECT_FALSE(q.param(5).bound());
    EXPECT_EQ(q.param(5).type(), ParamType::Unknown);
    EXPECT_THROW(q.param(6), Error);
}

TEST(Lines, SplitAndJoin)
{
    EXPECT_EQ(splitLines("a\r\nb\nc\rd"), (Lines{"a", "b", "c", "d"}));
    EXPECT_EQ(splitLines("a\r\n"), (Lines{"a"}));
    EXPECT_EQ(splitLines("a\r\n\r\nb"), (Lines{"a", "", "b"}));
    EXPECT_EQ(splitLines(""), Lines{});
    EXPECT_EQ(joinLines({"a", "b"}), "a\r\nb\r\n");
    EXPECT_EQ(joinLines({"a"}, "\n"), "a\n");
    Query q;
    q.setSql({"select 1", "from t\r\nwhere 2 = 2"});
    EXPECT_EQ(q.lineCount(), 3);
    EXPECT_EQ(q.sqlText(), "select 1\r\nfrom t\r\nwhere 2 = 2\r\n");
}

TEST(ParamList, FirstMatchWinsWithoutRegardToCase)
{
    ParamList p;
    p.setText("LANGUAGE=3\r\nlanguage=2\r\nA=B=C\r\n=vazio\r\nSOLO\r\n");
    EXPECT_EQ(p.lines().size(), 5u);
    EXPECT_EQ(p.value("Language"), "3");
    EXPECT_EQ(p.value("A"), "B=C");
    EXPECT_EQ(p.value(""), "vazio");
    EXPECT_TRUE(p.has("solo"));
    EXPECT_EQ(p.value("SOLO"), "");
    EXPECT_FALSE(p.has("DEFAULT COMPANY"));
    EXPECT_EQ(p.value("DEFAULT COMPANY"), "");
    p.setValue("language", "1");
    EXPECT_EQ(p.lines()[0], "LANGUAGE=1");
    EXPECT_EQ(p.lines()[1], "language=2");
    p.setValue("DEFAULT COMPANY", "7");
    EXPECT_EQ(p.lines().back(), "DEFAULT COMPANY=7");
    EXPECT_EQ(p.text(), "LANGUAGE=1\r\nlanguage=2\r\nA=B=C\r\n=vazio\r\nSOLO\r\nDEFAULT COMPANY=7\r\n");
}

namespace {

class ParamsOnEngineTest : public dbtest::EngineTest, public ::testing::WithParamInterface<dbtest::Engine> {
protected:
    ParamsOnEngineTest() : EngineTest(GetParam(), dbtest::kItems, "Data_Base_P") { }
};
EST026_BOTH_ENGINES(ParamsOnEngineTest);

} // namespace

// The rules of the text as each driver receives it: every name found is bound
// wherever it stands, and what is no parameter reaches the server unchanged.
TEST_P(ParamsOnEngineTest, DerivedParametersBindAndTheRestPassesUnchanged)
{
    struct Case {
        const char* what;
        const char* sql;
        std::function<void(Query&)> set;
        const char* expected;
    };
    const Case cases[] = {
        {"one name in three spellings takes one value", "SELECT :Empresa + :EMPRESA * 10 + :empresa * 100 X FROM DUAL",
         [](Query& q) { q.paramByName("EMPRESA").setAsInteger(3); }, "333"},
        {"name starting with a digit", "SELECT :1 X FROM DUAL", [](Query& q) { q.paramByName("1").setAsString("abc"); },
         "abc"},
        {"dollar and hash belong to the name", "SELECT :P$1 || '-' || :Q#2 X FROM DUAL",
         [](Query& q) {
             q.paramByName("P$1").setAsString("a");
             q.paramByName("Q#2").setAsString("b");
         },
         "a-b"},
        {"colon inside quotes is text", "SELECT 'a:nao' X FROM DUAL", [](Query&) {}, "a:nao"},
        {"time format keeps its colons", "SELECT TO_CHAR(:d, 'HH24:MI:SS') X FROM DUAL",
         [](Query& q) { q.paramByName("d").setAsDateTime(makeDateTime(2024, 3, 5, 13, 5, 7)); }, "13:05:07"},
        {"parameter in a comment is bound and changes nothing", "SELECT 7 X FROM DUAL /* :comentado */",
         [](Query& q) { q.paramByName("comentado").setAsInteger(1); }, "7"},
        {"switched-off section needs no value",
         "SELECT COUNT(*) X FROM ITEM WHERE 1 = 1 /*P_ID(R) AND ID = ::P_ID P_ID(R)*/", [](Query&) {}, "4"},
        {"switched-on section filters",
         "SELECT COUNT(*) X FROM ITEM WHERE 1 = 1 /*P_ID(I)*/ AND ID = :P_ID /*P_ID(F)*/",
         [](Query& q) { q.paramByName("P_ID").setAsInteger(2); }, "1"},
        {"parameters across lines", "SELECT :a\r\n|| :b X\r\nFROM DUAL\r\n",
         [](Query& q) {
             q.paramByName("a").setAsString("x");
             q.paramByName("b").setAsString("y");
         },
         "xy"},
        {"empty text is null", "SELECT NVL(:t, 'nulo') X FROM DUAL",
         [](Query& q) { q.paramByName("t").setAsString(""); }, "nulo"},
    };
    for (const auto& c : cases) {
        Query q("Data_Base_P");
        q.setSqlText(c.sql);
        c.set(q);
        try {
            q.open();
            EXPECT_EQ(q.fieldByName("X").asString(), c.expected) << c.what;
        } catch (const Error& e) {
            ADD_FAILURE() << c.what << ": " << e.what();
        }
    }
}
